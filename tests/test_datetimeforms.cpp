// The two readers of written dates: the one behind every date the user types
// or a tag holds (CImiDateTime::ParseDateTime) and the one Copy XMP to EXIF
// reads XMP dates with. They share one parser but take different forms; this
// table pins where they part.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QLocale>
#include <exiv2/exiv2.hpp>

#include "imilib/exiv2compat.h"
#include "imilib/imiblockop.h"
#include "imilib/imidatetime.h"

using namespace IMILib;

namespace {

std::optional<std::string> Parsed(const std::string& text)
{
    CImiDateTime d;
    if (!d.ParseDateTime(text, 0, QLocale(QStringLiteral("en_US"))))
        return std::nullopt;
    return d.Format("%Y-%m-%d %H:%M:%S");
}

// The EXIF date (with its sub-second digits after a point) that Copy XMP to
// EXIF makes of an XMP creation date, or nothing when the date is refused.
std::optional<std::string> Copied(const std::string& xmpDate)
{
    ExivImagePtr image = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg);
    image->xmpData()["Xmp.photoshop.DateCreated"] = xmpDate;
    ImiApplyBlockOp(*image, ImiBlockOp::XmpToExif);
    const Exiv2::ExifData& exif = image->exifData();
    const auto date = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
    if (date == exif.end())
        return std::nullopt;
    std::string text = date->toString();
    const auto sub = exif.findKey(Exiv2::ExifKey("Exif.Photo.SubSecTimeOriginal"));
    if (sub != exif.end()) {
        text += '.';
        text += sub->toString();
    }
    return text;
}

TEST(DateFormsTest, WhereTheReadersOfWrittenDatesPart)
{
    const auto none = std::nullopt;
    struct Case {
        const char* text;
        std::optional<std::string> parsed; // by ParseDateTime
        std::optional<std::string> copied; // into EXIF by Copy XMP to EXIF
    };
    const Case cases[] = {
        // Both take the EXIF and the ISO form; only the copy keeps the fraction.
        {"2008:07:15 10:20:30", "2008-07-15 10:20:30", "2008:07:15 10:20:30"},
        {"2008-07-15T10:20:30.25+02:00", "2008-07-15 10:20:30", "2008:07:15 10:20:30.25"},
        {"2008-07-15T10:20:30+0200", "2008-07-15 10:20:30", "2008:07:15 10:20:30"},
        {"2008-07-15T10:20", "2008-07-15 10:20:00", "2008:07:15 10:20:00"},
        // A month alone is no date for either.
        {"2008-07", none, none},
        {"2008-13-01", none, none},
        {"2008-07-15T24:00", none, none},
        // Only typed text: the compact date, a comma, blanks, a small z.
        {"20080715", "2008-07-15 00:00:00", none},
        {"20080715 10:20", "2008-07-15 10:20:00", none},
        {"2008-07-15T10:20:30,5", "2008-07-15 10:20:30", none},
        {"2008-07-15T  10:20", "2008-07-15 10:20:00", none},
        {"2008-07-15T10:20:30 Z", "2008-07-15 10:20:30", none},
        {"2008-07-15T10:20:30z", "2008-07-15 10:20:30", none},
        {" 2008-07-15 ", "2008-07-15 00:00:00", none},
        // Only XMP: mixed separators, a zone looked at only for its start, an
        // empty fraction, a leap second and days the calendar checks later.
        {"2008-07:15", none, "2008:07:15 00:00:00"},
        {"2008-07-15T10:20:30Zjunk", none, "2008:07:15 10:20:30"},
        {"2008-07-15T10:20+2", none, "2008:07:15 10:20:00"},
        {"2008-07-15T10:20:30.", none, "2008:07:15 10:20:30"},
        {"2008-07-15T10:20:60", none, "2008:07:15 10:20:60"},
        {"2008-02-30", none, "2008:02:30 00:00:00"},
        {"0050-01-01", none, "0050:01:01 00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parsed(c.text), c.parsed) << c.text;
        EXPECT_EQ(Copied(c.text), c.copied) << c.text;
    }
}

} // namespace
