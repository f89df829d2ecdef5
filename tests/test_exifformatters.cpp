// The EXIF value formatters and parsers, on their own and as the registry's
// tags use them.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "imilib/imivars.h"
#include "imilib/tagsregistry.h"
#include "imilib/tagtables/exifformatters.h"
#include "imilib/tagtables/tagtabledata.h"

using namespace IMILib;

namespace {

CImiRef<CImiVar> Rationals(std::vector<CImiRational> values)
{
    // Each helper wraps a freshly built value in a CImiRef<CImiVar>, so it can sit straight in a
    // case table or be handed to a formatter or parser.
    CImiRef<CImiVarRational> v(new CImiVarRational());
    v->SetValues(std::move(values));
    return v;
}

CImiRef<CImiVar> SRationals(std::vector<CImiSRational> values)
{
    CImiRef<CImiVarSRational> v(new CImiVarSRational());
    v->SetValues(std::move(values));
    return v;
}

CImiRef<CImiVar> Undefined(std::vector<std::uint8_t> bytes)
{
    // The bytes go in as pointer and count; an empty vector gives a count of zero, which the "no
    // bytes" case uses.
    return new CImiVarUndefined(bytes.data(), static_cast<int>(bytes.size()));
}

CImiRef<CImiVar> Bytes(std::vector<std::uint8_t> bytes)
{
    // Same bytes as Undefined but the byte kind. The formatters tell the two apart:
    // FormatVersionBytes takes only the undefined kind and FormatGpsVersionId only the byte kind.
    return new CImiVarByte(bytes.data(), static_cast<int>(bytes.size()));
}

CImiRef<CImiVar> Ascii(std::string text)
{
    CImiRef<CImiVarAscii> v(new CImiVarAscii());
    v->SetText(std::move(text));
    return v;
}

// A kind derived from the rational kind: the formatters want the exact kind.
class CDerivedRational : public CImiVarRational {
    // Declared as its own runtime class, so a check for the exact rational kind sees it as
    // different even though it derives from CImiVarRational.
    IMI_DECLARE_RUNTIME_CLASS(CDerivedRational, CImiVarRational)
public:
    // Three elements of 1/1, so the GPS timestamp and parser refusals come from the kind alone,
    // not from a wrong count.
    CDerivedRational() { Fill(3, CImiRational(1, 1)); }
};

struct FormatCase {
    const char* what;
    TagValueFormatter formatter;
    CImiRef<CImiVar> value;
    // A refused value must leave the output text alone, which the Table test checks.
    const char* expected; // nullptr: the formatter refuses the value
};

std::vector<FormatCase> FormatCases()
{
    // Worked readings pinned by the rows: 10/40 reduces to 1/4 sec; 1/4 and shorter print as a
    // fraction, while 1/3 and 3/10 print as seconds with two decimals. Tv 6 gives 2^-6 = 1/64 s
    // and Tv -1 gives 2 s. Av 5 gives 2^2.5 ≈ 5.66, shown as f/5.7. A zero byte ends the version
    // text ("02"), and 90 minutes carry into 01:30:00.
    return {
        {"1/4", FormatExposureTime, Rationals({{1, 4}}), "1/4 sec"},
        {"10/40", FormatExposureTime, Rationals({{10, 40}}), "1/4 sec"},
        {"1/250", FormatExposureTime, Rationals({{1, 250}}), "1/250 sec"},
        {"1/8000", FormatExposureTime, Rationals({{1, 8000}}), "1/8000 sec"},
        {"1/3", FormatExposureTime, Rationals({{1, 3}}), "0.33 sec"},
        {"2/3", FormatExposureTime, Rationals({{2, 3}}), "0.67 sec"},
        {"3/10", FormatExposureTime, Rationals({{3, 10}}), "0.30 sec"},
        {"0/1", FormatExposureTime, Rationals({{0, 1}}), "0.00 sec"},
        {"30/1", FormatExposureTime, Rationals({{30, 1}}), "30.00 sec"},
        {"1/0", FormatExposureTime, Rationals({{1, 0}}), nullptr},
        {"no elements", FormatExposureTime, Rationals({}), nullptr},
        {"signed", FormatExposureTime, SRationals({{1, 4}}), nullptr},

        {"28/10", FormatFNumber, Rationals({{28, 10}}), "f/2.8"},
        {"8/1", FormatFNumber, Rationals({{8, 1}}), "f/8.0"},
        {"signed f-number", FormatFNumber, SRationals({{28, 10}}), nullptr},

        {"0220", FormatVersionBytes, Undefined({0x30, 0x32, 0x32, 0x30}), "0220"},
        {"zero inside", FormatVersionBytes, Undefined({0x30, 0x32, 0x00, 0x30}), "02"},
        {"no bytes", FormatVersionBytes, Undefined({}), ""},
        {"version as byte kind", FormatVersionBytes, Bytes({0x30, 0x32, 0x32, 0x30}), nullptr},

        {"2.2.0.0", FormatGpsVersionId, Bytes({2, 2, 0, 0}), "2.2.0.0"},
        {"255", FormatGpsVersionId, Bytes({255, 0, 10, 1}), "255.0.10.1"},
        {"three bytes", FormatGpsVersionId, Bytes({2, 2, 0}), nullptr},
        {"undefined kind", FormatGpsVersionId, Undefined({2, 2, 0, 0}), nullptr},

        {"YCbCr", FormatComponentsConfiguration, Undefined({1, 2, 3, 0}), "YCbCr"},
        {"RGB", FormatComponentsConfiguration, Undefined({4, 5, 6, 0}), "RGB"},
        {"unknown", FormatComponentsConfiguration, Undefined({7}), "?"},
        {"components as bytes", FormatComponentsConfiguration, Bytes({1, 2, 3, 0}), nullptr},

        {"Tv 6", FormatShutterSpeedValue, SRationals({{6, 1}}), "1/64 s"},
        {"Tv 0", FormatShutterSpeedValue, SRationals({{0, 1}}), "1.0 s"},
        {"Tv -1", FormatShutterSpeedValue, SRationals({{-1, 1}}), "2.0 s"},
        {"Tv 1/0", FormatShutterSpeedValue, SRationals({{1, 0}}), nullptr},
        {"Tv unsigned", FormatShutterSpeedValue, Rationals({{6, 1}}), nullptr},

        {"Av 5", FormatApertureValue, Rationals({{5, 1}}), "f/5.7"},
        {"Av 0", FormatApertureValue, Rationals({{0, 1}}), "f/1.0"},
        {"Av 6", FormatApertureValue, Rationals({{6, 1}}), "f/8.0"},
        {"Av signed", FormatApertureValue, SRationals({{5, 1}}), nullptr},

        {"-1/3", FormatExposureBias, SRationals({{-1, 3}}), "-0.3 EV"},
        {"2/3", FormatExposureBias, SRationals({{2, 3}}), "0.7 EV"},
        {"0", FormatExposureBias, SRationals({{0, 1}}), "0.0 EV"},
        {"bias unsigned", FormatExposureBias, Rationals({{2, 3}}), nullptr},

        {"50/1", FormatFocalLength, Rationals({{50, 1}}), "50.00 mm"},
        {"183/10", FormatFocalLength, Rationals({{183, 10}}), "18.30 mm"},
        {"focal signed", FormatFocalLength, SRationals({{50, 1}}), nullptr},

        {"12345/100", FormatGpsAltitude, Rationals({{12345, 100}}), "123.45 m"},
        {"0/1", FormatGpsAltitude, Rationals({{0, 1}}), "0.00 m"},

        {"12:30:15", FormatGpsTimeStamp, Rationals({{12, 1}, {30, 1}, {15, 1}}), "12:30:15"},
        {"15.5 s", FormatGpsTimeStamp, Rationals({{12, 1}, {30, 1}, {155, 10}}), "12:30:15.5"},
        {"90 min", FormatGpsTimeStamp, Rationals({{0, 1}, {90, 1}, {0, 1}}), "01:30:00"},
        {"1:1:1", FormatGpsTimeStamp, Rationals({{1, 1}, {1, 1}, {1, 1}}), "01:01:01"},
        {"2.5 s", FormatGpsTimeStamp, Rationals({{0, 1}, {0, 1}, {25, 10}}), "00:00:02.5"},
        {"two elements", FormatGpsTimeStamp, Rationals({{12, 1}, {30, 1}}), nullptr},
        {"derived kind", FormatGpsTimeStamp, new CDerivedRational(), nullptr},
        {"empty pointer", FormatGpsTimeStamp, CImiRef<CImiVar>(), nullptr},

        // IPTC 1:90 as Exiv2 reads it (text) and as the registry makes it (bytes).
        {"ESC % G", FormatIptcCharacterSet, Ascii("\x1b%G"), "UTF-8"},
        {"ESC % G bytes", FormatIptcCharacterSet, Undefined({0x1b, 0x25, 0x47}), "UTF-8"},
        {"ESC % / I", FormatIptcCharacterSet, Ascii("\x1b%/I"), "UTF-8 Level 3"},
        {"ESC - A", FormatIptcCharacterSet, Ascii("\x1b-A"), "ISO 8859-1"},
        {"ESC ( B", FormatIptcCharacterSet, Ascii("\x1b(B"), "US-ASCII"},
        {"another set", FormatIptcCharacterSet, Ascii("\x1b$B"), "ESC $ B"},
        {"a zero after the set", FormatIptcCharacterSet, Undefined({0x1b, 0x25, 0x47, 0x00}), "ESC % G 0x00"},
        {"no declaration", FormatIptcCharacterSet, Ascii(""), ""},
        {"set as numbers", FormatIptcCharacterSet, Bytes({0x1b, 0x25, 0x47}), nullptr},
    };
}

TEST(ExifFormatters, Table)
{
    for (const FormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.what);
        // Starting from a known text shows that a refusal leaves the output untouched and a
        // success overwrites it.
        std::string text = "untouched";
        const bool ok = c.formatter(c.value, text);
        // Success must match exactly the rows that give an expected text; a nullptr row must fail.
        EXPECT_EQ(ok, c.expected != nullptr);
        EXPECT_EQ(text, c.expected ? c.expected : "untouched");
    }
}

TEST(ExifFormatters, NumbersIgnoreTheLocale)
{
    // Copied into a string, because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    // Either locale writes a decimal comma. If neither is installed the test cannot show anything,
    // so it skips.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    std::string fnumber, time;
    FormatFNumber(Rationals({{28, 10}}), fnumber);
    FormatGpsTimeStamp(Rationals({{12, 1}, {30, 1}, {155, 10}}), time);
    // The altitude parser fills an existing rational value, so one is made first.
    CImiRef<CImiVar> altitude(new CImiVarRational(1, 0, 1));
    const bool parsed = ParseGpsAltitude(altitude, "123.45");
    // The locale is put back before any check, so it never leaks into the tests that follow.
    std::setlocale(LC_NUMERIC, old.c_str());
    // A point, not "f/2,8": the formatting does not follow LC_NUMERIC.
    EXPECT_EQ(fnumber, "f/2.8");
    EXPECT_EQ(time, "12:30:15.5");
    EXPECT_TRUE(parsed);
}

struct ParseCase {
    const char* text;
    TagValueParser parser;
    bool ok;
    std::vector<CImiRational> rationals; // expected elements of a rational result
    std::vector<std::uint8_t> bytes;     // expected bytes of an undefined result
};

TEST(ExifParsers, Table)
{
    // Altitude is stored in hundredths and rounded: "123.456" gives 12346/100. Leading spaces and
    // a trailing unit are accepted; "nan", "-5" and an empty text are refused. In a timestamp,
    // hours and minutes are truncated to whole numbers ("12.9" gives 12), seconds are kept in
    // hundredths, empty fields are skipped and fields after the third ignored ("::7::5:3:99"). A
    // version must be exactly four characters.
    const ParseCase cases[] = {
        {"0220", ParseVersionBytes, true, {}, {0x30, 0x32, 0x32, 0x30}},
        {"abcd", ParseVersionBytes, true, {}, {'a', 'b', 'c', 'd'}},
        {"022", ParseVersionBytes, false, {}, {}},
        {"02200", ParseVersionBytes, false, {}, {}},
        {"123.456", ParseGpsAltitude, true, {{12346, 100}}, {}},
        {"12", ParseGpsAltitude, true, {{1200, 100}}, {}},
        {"  7.5 m", ParseGpsAltitude, true, {{750, 100}}, {}},
        {"m", ParseGpsAltitude, false, {}, {}},
        {"", ParseGpsAltitude, false, {}, {}},
        {"nan", ParseGpsAltitude, false, {}, {}},
        {"-5", ParseGpsAltitude, false, {}, {}},
        {"12:30:15.5", ParseGpsTimeStamp, true, {{12, 1}, {30, 1}, {1550, 100}}, {}},
        {"7:5:3", ParseGpsTimeStamp, true, {{7, 1}, {5, 1}, {300, 100}}, {}},
        {"::7::5:3:99", ParseGpsTimeStamp, true, {{7, 1}, {5, 1}, {300, 100}}, {}},
        {"12.9:30.9:15", ParseGpsTimeStamp, true, {{12, 1}, {30, 1}, {1500, 100}}, {}},
        {"12:30", ParseGpsTimeStamp, false, {}, {}},
        {"12:xx:15", ParseGpsTimeStamp, false, {}, {}},
        {"12:-30:15", ParseGpsTimeStamp, false, {}, {}},
        {"inf:0:0", ParseGpsTimeStamp, false, {}, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const bool version = c.parser == ParseVersionBytes;
        // Each parser gets the kind it accepts, already holding content, so a refusal can be seen
        // to leave that content alone.
        CImiRef<CImiVar> fresh = version ? CImiRef<CImiVar>(new CImiVarUndefined(nullptr, 4))
                                         : Rationals({{9, 9}, {9, 9}, {9, 9}});
        CImiRef<CImiVar> value = fresh;
        EXPECT_EQ(c.parser(value, c.text), c.ok);
        // A parser fills the object it is given and must not swap in a new one.
        EXPECT_EQ(value.Get(), fresh.Get());
        if (!c.ok) {
            // A refused text leaves the value as it was: four zero bytes, or three rationals. For
            // the rationals only the count is checked.
            if (version)
                EXPECT_EQ(static_cast<CImiVarUndefined*>(value.Get())->GetValues(),
                          std::vector<std::uint8_t>(4));
            else
                EXPECT_EQ(static_cast<CImiVarRational*>(value.Get())->GetCount(), 3);
            continue;
        }
        if (version)
            EXPECT_EQ(static_cast<CImiVarUndefined*>(value.Get())->GetValues(), c.bytes);
        else
            EXPECT_EQ(static_cast<CImiVarRational*>(value.Get())->GetValues(), c.rationals);
    }
}

TEST(ExifParsers, RefuseOtherKinds)
{
    // Every parser must refuse a derived rational, the byte kind and an empty reference, even when
    // given text it would otherwise accept.
    for (TagValueParser parser : {ParseVersionBytes, ParseGpsAltitude, ParseGpsTimeStamp}) {
        CImiRef<CImiVar> derived(new CDerivedRational());
        EXPECT_FALSE(parser(derived, "12:30:15"));
        CImiRef<CImiVar> bytes = Bytes({1, 2, 3, 4});
        EXPECT_FALSE(parser(bytes, "0220"));
        CImiRef<CImiVar> none;
        EXPECT_FALSE(parser(none, "0220"));
    }
}

TEST(ExifParsers, RoundTrips)
{
    const struct {
        TagValueParser parser;
        TagValueFormatter formatter;
        const char* text;
    } cases[] = {
        {ParseVersionBytes, FormatVersionBytes, "0230"},
        {ParseGpsAltitude, FormatGpsAltitude, "123.45 m"},
        {ParseGpsAltitude, FormatGpsAltitude, "0.05 m"},
        {ParseGpsTimeStamp, FormatGpsTimeStamp, "12:30:15"},
        {ParseGpsTimeStamp, FormatGpsTimeStamp, "23:59:59.5"},
        {ParseGpsTimeStamp, FormatGpsTimeStamp, "00:00:02.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The rational parsers start from an empty value, so they must set the element count
        // themselves.
        CImiRef<CImiVar> value = c.parser == ParseVersionBytes
                                     ? CImiRef<CImiVar>(new CImiVarUndefined(nullptr, 4))
                                     : Rationals({});
        ASSERT_TRUE(c.parser(value, c.text));
        std::string text;
        ASSERT_TRUE(c.formatter(value, text));
        // The text formatted from the parsed value must equal the input exactly. For example,
        // "0.05 m" becomes 5/100 and reads back as "0.05 m".
        EXPECT_EQ(text, c.text);
    }
}

// The registry's tags call the formatters their rows name, and only those.
TEST(ExifFormatters, RegistryTagsUseTheirConverters)
{
    // Each tag is checked three ways: the display text, the format text used for exports, and the
    // text the registry gives by node id.
    CTagsRegistry registry;
    const struct {
        const char* path;
        CImiRef<CImiVar> value;
        const char* display;
        const char* format;
    } cases[] = {
        {"/Exif/Photo/ExposureTime", Rationals({{10, 40}}), "1/4 sec", "1/4"},
        {"/Exif/Photo/FNumber", Rationals({{28, 10}}), "f/2.8", "14/5"},
        {"/Exif/Photo/ExifVersion", Undefined({0x30, 0x32, 0x32, 0x31}), "0221", "0221"},
        {"/Exif/Photo/FlashpixVersion", Undefined({0x30, 0x31, 0x30, 0x30}), "0100", "0100"},
        {"/Exif/Iop/InteroperabilityVersion", Undefined({0x30, 0x31, 0x30, 0x30}), "0100", "0100"},
        {"/Exif/Photo/ComponentsConfiguration", Undefined({1, 2, 3, 0}), "YCbCr", " 1  2  3  0"},
        {"/Exif/Photo/ShutterSpeed", SRationals({{6, 1}}), "1/64 s", "6/1"},
        {"/Exif/Photo/Aperture", Rationals({{5, 1}}), "f/5.7", "5/1"},
        {"/Exif/Photo/MaxAperture", Rationals({{5, 1}}), "f/5.7", "5/1"},
        {"/Exif/Photo/ExposureBias", SRationals({{-1, 3}}), "-0.3 EV", "-1/3"},
        {"/Exif/Photo/FocalLength", Rationals({{50, 1}}), "50.00 mm", "50/1"},
        {"/Exif/Gps/VersionID", Bytes({2, 2, 0, 0}), "2.2.0.0", "2.2.0.0"},
        {"/Exif/Gps/Altitude", Rationals({{12345, 100}}), "123.45 m", "123.45 m"},
        {"/Exif/Gps/TimeStamp", Rationals({{0, 1}, {90, 1}, {0, 1}}), "01:30:00", "01:30:00"},
        // Shown by the set's name; the text of the value (exports) is its bytes.
        {"/Iptc/Envelope/CodedCharacterSet", Ascii("\x1b%G"), "UTF-8", "\x1b%G"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const CImiRef<CTagsRegNodeTag> tag = registry.FindTag(c.path);
        // A path missing from the registry stops this case before tag is dereferenced.
        ASSERT_TRUE(tag);
        std::string display, format;
        EXPECT_TRUE(tag->GetDisplayText(c.value, display));
        EXPECT_EQ(display, c.display);
        EXPECT_TRUE(tag->FormatValue(c.value, format));
        EXPECT_EQ(format, c.format);
        // Looking the value up by node id must give the display text, not the format text.
        EXPECT_EQ(registry.GetValueText(registry.GetNodeId(tag), c.value), c.display);
    }
    // Without converters a rational shows as itself.
    EXPECT_EQ(registry.GetValueText(0x0201011a, Rationals({{72, 1}})), "72/1");
}

TEST(ExifParsers, RegistryTagsParseThroughTheirRows)
{
    CTagsRegistry registry;
    CImiRef<CImiVar> value;
    // CreateValue sends the text through the parser the tag's row names, so the results match
    // ParseGpsTimeStamp and ParseGpsAltitude.
    ASSERT_TRUE(registry.FindTag("/Exif/Gps/TimeStamp")->CreateValue(value, "12:30:15.5"));
    EXPECT_EQ(static_cast<CImiVarRational*>(value.Get())->GetValues(),
              (std::vector<CImiRational>{{12, 1}, {30, 1}, {1550, 100}}));
    ASSERT_TRUE(registry.FindTag("/Exif/Gps/Altitude")->CreateValue(value, "100.5"));
    EXPECT_EQ(static_cast<CImiVarRational*>(value.Get())->GetValues(),
              (std::vector<CImiRational>{{10050, 100}}));
    ASSERT_TRUE(registry.FindTag("/Exif/Photo/ExifVersion")->CreateValue(value, "0230"));
    EXPECT_EQ(static_cast<CImiVarUndefined*>(value.Get())->GetValues(),
              (std::vector<std::uint8_t>{0x30, 0x32, 0x33, 0x30}));
    // The version parser's four-character rule holds when it is reached through the registry too.
    EXPECT_FALSE(registry.FindTag("/Exif/Photo/ExifVersion")->CreateValue(value, "02300"));
    // VersionID has no parser: the byte kind reads its own text.
    EXPECT_TRUE(registry.FindTag("/Exif/Gps/VersionID")->CreateValue(value, "2 2 0 0"));
}

// Every converter a table row names is one of these callbacks.
TEST(ExifFormatters, EveryNamedConverterExists)
{
    using namespace TagTables;
    int formatters = 0, parsers = 0;
    // EXIF and IPTC rows are checked together, so the totals below cover both tables.
    std::vector<GroupRow> groups(ExifGroups().begin(), ExifGroups().end());
    groups.insert(groups.end(), IptcGroups().begin(), IptcGroups().end());
    for (const GroupRow& g : groups) {
        for (const TagRow& t : g.tags) {
            // A row naming both a format and a display converter counts twice, once for each.
            for (ConverterId id : {t.format, t.display}) {
                if (id != ConverterId::None) {
                    EXPECT_NE(FormatterOf(id), nullptr) << t.name;
                    ++formatters;
                }
            }
            if (t.parse != ConverterId::None) {
                EXPECT_NE(ParserOf(t.parse), nullptr) << t.name;
                ++parsers;
            }
        }
    }
    // The totals pin how many times rows name a converter, so a row that gains or loses one fails
    // here as well as in its own checks.
    EXPECT_EQ(formatters, 14 + 6 + 1);
    EXPECT_EQ(parsers, 5);
    // Converter ids are split by role: a parser's id yields no formatter, and a formatter's id
    // yields no parser.
    EXPECT_EQ(FormatterOf(ConverterId::ParseGpsAltitude), nullptr);
    EXPECT_EQ(ParserOf(ConverterId::FormatGpsAltitude), nullptr);
}

} // namespace
