// The write helper: its requests survive the trip as they were and anything
// malformed is refused; a rebuild in this process; a helper killed from
// outside is replaced without losing the write; one that hangs is given up.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exiv2/exiv2.hpp>

#include "imilib/exiv2compat.h"
#include "imilib/imiconvert.h"
#include "imilib/imifilework.h"
#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imirewritecheck.h"
#include "imilib/imithumbnail.h"
#include "imilib/imivartext.h"
#include "imilib/imiwait.h"
#include "imilib/imiwritehelper.h"
#include "tests/support/files_testutil.h"
#include "tests/support/registry_testutil.h"
#include "tests/support/rewrite_testutil.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

ImiRewriteRequest SampleRequest()
{
    ImiRewriteRequest r;
    r.path = "/photos/Ünïcödé & <name>.jpg";
    r.device = 0x1234567890ull;
    r.inode = 42;
    r.size = 123456;
    r.edits.blockOps = {ImiBlockOp::Clear, ImiBlockOp::XmpToExif, ImiBlockOp::IptcToXmp};
    ImiDatumEdit artist;
    artist.group = "Image";
    artist.tag = 0x013B;
    artist.typeId = Exiv2::asciiString;
    artist.bytes = {'A', 'n', 's', 'e', 'l', 0};
    ImiDatumEdit removed;
    removed.group = "Sony2";
    removed.tag = 0x2001;
    removed.occurrence = 3;
    removed.remove = true;
    r.edits.exif = {artist, removed};
    ImiDatumEdit keyword;
    keyword.record = 2;
    keyword.tag = 25;
    keyword.occurrence = 1;
    keyword.typeId = Exiv2::string;
    keyword.bytes = {'K', '2'};
    r.edits.iptc = {keyword};
    r.edits.thumbnail = ImiThumbnailEdit::Set;
    r.edits.thumbnailBytes = {0xFF, 0xD8, 0xFF, 0xD9};
    r.edits.xmpFromPacket = false;
    return r;
}

TEST(WriteHelperTest, RequestsSurviveTheTripAndMalformedOnesAreRefused)
{
    const ImiRewriteRequest request = SampleRequest();
    const std::vector<std::uint8_t> bytes = ImiEncodeRewriteRequest(request);
    ImiRewriteRequest back;
    ASSERT_TRUE(ImiDecodeRewriteRequest(bytes, back));
    EXPECT_EQ(back.path, request.path);
    EXPECT_EQ(back.device, request.device);
    EXPECT_EQ(back.inode, request.inode);
    EXPECT_EQ(back.size, request.size);
    EXPECT_EQ(back.edits, request.edits);

    // Every shorter prefix, and the whole with a byte more, is refused.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        ImiRewriteRequest r;
        EXPECT_FALSE(ImiDecodeRewriteRequest(cut, r)) << n;
    }
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(ImiDecodeRewriteRequest(longer, back));

    // Single bytes changed anywhere: refused or decoded, never read out of bounds.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (std::uint8_t v : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            std::vector<std::uint8_t> changed = bytes;
            changed[i] = v;
            ImiRewriteRequest r;
            ImiDecodeRewriteRequest(changed, r);
        }
    }
}

// What the rewrite check says of bytes offered as the rewrite of original
// with the edits: empty when they pass, else its reason.
std::string CheckedRewrite(const std::string& original, const std::string& bytes,
                           const ImiImageEdits& edits = ImiImageEdits())
{
    ExivImagePtr image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(original.data()),
                                                   static_cast<long>(original.size()));
    if (!image.get())
        return "Exiv2 cannot open the original";
    image->readMetadata();
    CImiRewriteCheck check;
    check.Begin(*image, original);
    std::string problem;
    if (!check.Expect(*image, edits, problem))
        return "refused before the rewrite: " + problem;
    if (check.Check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), problem))
        return {};
    return problem.empty() ? "refused without a reason" : problem;
}

class WriteHelperFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImiLibInitialize();
        m_registry = testutil::BuildTableRegistry();
        ASSERT_TRUE(m_dir.isValid());
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        std::vector<std::uint8_t> jpeg;
        ASSERT_TRUE(ImiEncodeJpeg(picture, 80, jpeg));
        m_photo = m_dir.filePath(QStringLiteral("photo.jpg")).toStdString();
        ASSERT_TRUE(testutil::WriteBytes(m_photo, std::string(jpeg.begin(), jpeg.end())));
    }

    // The request a write of the file with Artist set would make.
    ImiRewriteRequest ArtistRequest(const char* artist) const
    {
        return testutil::ArtistRewrite(m_photo, artist);
    }

    std::unique_ptr<CTagsRegistryServer> m_registry;
    QTemporaryDir m_dir;
    std::string m_photo;
};

TEST_F(WriteHelperFileTest, RewriteInThisProcess)
{
    std::vector<std::uint8_t> file;
    std::string text;
    const auto sink = [&](const std::uint8_t* data, std::size_t size) {
        file.assign(data, data + size);
        return S_OK;
    };
    ASSERT_EQ(ImiRewrite(ArtistRequest("Ansel"), sink, text), S_OK) << text;
    ExivImagePtr image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
    image->readMetadata();
    EXPECT_EQ(image->exifData()["Exif.Image.Artist"].toString(), "Ansel");

    // The file must still be the one the request names.
    ImiRewriteRequest other = ArtistRequest("Ansel");
    other.inode += 1;
    file.clear();
    EXPECT_EQ(ImiRewrite(other, sink, text), IMI_E_WRITE_FAILED);
    EXPECT_TRUE(file.empty());
    other = ArtistRequest("Ansel");
    other.size += 1;
    EXPECT_EQ(ImiRewrite(other, sink, text), IMI_E_WRITE_FAILED);
    other.path += ".missing";
    EXPECT_EQ(ImiRewrite(other, sink, text), IMI_E_WRITE_FAILED);

    // What the sink answers is the answer.
    const HRESULT full = HResultFromWin32(ERROR_DISK_FULL);
    EXPECT_EQ(ImiRewrite(
                  ArtistRequest("Ansel"), [&](const std::uint8_t*, std::size_t) { return full; }, text),
              full);
}

TEST_F(WriteHelperFileTest, AHelperKilledFromOutsideIsReplaced)
{
    CImiRef<CImiImage> image(new CImiImage());
    ASSERT_EQ(image->Open(m_photo), S_OK);
    ASSERT_EQ(image->ReadMetadata(), S_OK);
    image->GetMetadata()->SetValue(0x0201013B, CImiRef<CImiVar>(new CImiVarAscii("Ansel", 0)));
    const std::string first = m_dir.filePath(QStringLiteral("first.jpg")).toStdString();
    ASSERT_EQ(image->WriteMetadata(first), S_OK);
    const int pid = ImiWriteHelperPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // Dead, not yet reaped: the next write finds out when it sends.
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            break;
        ::usleep(10000);
    }
    const std::string second = m_dir.filePath(QStringLiteral("second.jpg")).toStdString();
    EXPECT_EQ(image->WriteMetadata(second), S_OK);
    EXPECT_NE(ImiWriteHelperPid(), pid);
    EXPECT_EQ(testutil::ReadBytes(first), testutil::ReadBytes(second));
}

// A helper that stops answering: the wait runs the wait hook, which may give
// the write up at once; without it the time limit ends the wait. Either way
// the helper is killed, the new file goes, and the next write is served.
TEST_F(WriteHelperFileTest, AHungHelperIsGivenUpByTheWaitHookOrItsTimeLimit)
{
    const auto open = [&] {
        CImiRef<CImiImage> image(new CImiImage());
        EXPECT_EQ(image->Open(m_photo), S_OK);
        EXPECT_EQ(image->ReadMetadata(), S_OK);
        image->GetMetadata()->SetValue(0x0201013B, CImiRef<CImiVar>(new CImiVarAscii("Ansel", 0)));
        return image;
    };
    const auto hang = [] {
        ImiStartWriteHelper();
        const int pid = ImiWriteHelperPid();
        EXPECT_GT(pid, 0);
        EXPECT_EQ(::kill(pid, SIGSTOP), 0);
        return pid;
    };
    const auto path = [&](const char* name) { return m_dir.filePath(QString::fromUtf8(name)).toStdString(); };
    const CImiRef<CImiImage> image = open();
    const CImiRef<CImiImage> other = open();

    // Given up by the hook; a write asked for from inside it is refused.
    int pid = hang();
    int calls = 0;
    HRESULT nested = S_OK;
    const ImiWindowWaitHook outer = ImiSetWindowWaitHook([&] {
        if (++calls == 2)
            nested = other->WriteMetadata(path("nested.jpg"));
        return calls == 3;
    });
    EXPECT_EQ(image->WriteMetadata(path("stopped.jpg")), E_ABORT);
    ImiSetWindowWaitHook(outer);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(nested, IMI_E_WRITE_FAILED);
    EXPECT_NE(image->GetLastWriteProblem().find("stopped"), std::string::npos)
        << image->GetLastWriteProblem();
    EXPECT_FALSE(fs::exists(path("stopped.jpg")));
    EXPECT_FALSE(fs::exists(path("nested.jpg")));
    EXPECT_NE(::kill(pid, 0), 0); // killed and reaped

    // Ended by the time limit.
    pid = hang();
    const int limit = CImiImage::GetWriteTimeout();
    CImiImage::SetWriteTimeout(300);
    EXPECT_EQ(image->WriteMetadata(path("late.jpg")), IMI_E_WRITE_FAILED);
    CImiImage::SetWriteTimeout(limit);
    EXPECT_NE(image->GetLastWriteProblem().find("did not finish"), std::string::npos)
        << image->GetLastWriteProblem();
    EXPECT_FALSE(fs::exists(path("late.jpg")));
    EXPECT_NE(::kill(pid, 0), 0);

    EXPECT_EQ(image->WriteMetadata(path("after.jpg")), S_OK);
    EXPECT_NE(ImiWriteHelperPid(), pid);
}

// A write in two halves, the second on a file-work thread: the same file as a
// whole write; a hung helper is given up when the window's wait gives up (the
// hook never runs on that thread), the helper killed and the new file gone.
TEST_F(WriteHelperFileTest, APreparedWriteOnAFileWorkThreadIsGivenUpThroughItsStop)
{
    CImiRef<CImiImage> image(new CImiImage());
    ASSERT_EQ(image->Open(m_photo), S_OK);
    ASSERT_EQ(image->ReadMetadata(), S_OK);
    image->GetMetadata()->SetValue(0x0201013B, CImiRef<CImiVar>(new CImiVarAscii("Ansel", 0)));
    const std::string folder = m_dir.path().toStdString();
    const std::string whole = folder + "/whole.jpg";
    ASSERT_EQ(image->WriteMetadata(whole), S_OK);

    ImiRewriteRequest request;
    ASSERT_EQ(image->PrepareWrite(request), S_OK);
    CImiStreamFileIo halves;
    HRESULT written = E_FAIL;
    std::string problem;
    const auto write = [&](int stopFd) {
        ASSERT_EQ(halves.OpenTemporary(folder, ".IMItest"), S_OK);
        written = ImiWritePrepared(request, halves, stopFd, problem);
    };
    EXPECT_TRUE(ImiRunFileWork(write));
    EXPECT_EQ(written, S_OK) << problem;
    EXPECT_EQ(testutil::ReadBytes(halves.GetPath()), testutil::ReadBytes(whole));
    halves.Discard();

    ImiStartWriteHelper();
    const int pid = ImiWriteHelperPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const std::thread::id window = std::this_thread::get_id();
    int calls = 0;
    bool elsewhere = false;
    const ImiWindowWaitHook outer = ImiSetWindowWaitHook([&] {
        elsewhere = elsewhere || std::this_thread::get_id() != window;
        return ++calls >= 3;
    });
    CImiStreamFileIo stopped;
    EXPECT_FALSE(ImiRunFileWork([&](int stopFd) {
        ASSERT_EQ(stopped.OpenTemporary(folder, ".IMItest"), S_OK);
        written = ImiWritePrepared(request, stopped, stopFd, problem);
    }));
    ImiSetWindowWaitHook(outer);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(written, E_ABORT);
    EXPECT_NE(problem.find("stopped"), std::string::npos) << problem;
    EXPECT_FALSE(fs::exists(stopped.GetPath()));
    EXPECT_NE(::kill(pid, 0), 0); // killed and reaped
}

// An edit whose value Exiv2 refuses is not left out unseen: the write fails
// naming it, and nothing is written.
TEST_F(WriteHelperFileTest, AnEditExiv2RefusesFailsTheWrite)
{
    ImiRewriteRequest request = ArtistRequest("Ansel");
    ImiDatumEdit date;
    date.record = 2;
    date.tag = 55; // DateCreated
    date.typeId = Exiv2::date;
    const std::string bogus = "not a date";
    date.bytes.assign(bogus.begin(), bogus.end());
    request.edits.iptc.push_back(date);
    bool written = false;
    std::string text;
    EXPECT_EQ(ImiRewrite(
                  request,
                  [&](const std::uint8_t*, std::size_t) {
                      written = true;
                      return S_OK;
                  },
                  text),
              IMI_E_WRITE_NOT_SUPPORTED);
    EXPECT_EQ(
        text,
        "the new value of the IPTC dataset Date Created cannot be stored (Iptc.Application2.DateCreated)");
    EXPECT_FALSE(written);
}

// A relative path is the file in the program's working folder, also when the
// folder changed since the helper started.
TEST_F(WriteHelperFileTest, RelativePathsFollowTheWorkingFolder)
{
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_NE(previous, nullptr);
    ASSERT_EQ(::chdir(m_dir.path().toLocal8Bit().constData()), 0);
    fs::create_directory("sub");
    fs::copy_file(m_photo, "sub/photo.jpg");
    CImiRef<CImiImage> image(new CImiImage());
    const bool opened = Succeeded(image->Open("sub/photo.jpg")) && Succeeded(image->ReadMetadata());
    HRESULT hr = E_FAIL;
    if (opened) {
        image->GetMetadata()->SetValue(0x0201013B, CImiRef<CImiVar>(new CImiVarAscii("Ansel", 0)));
        hr = image->WriteMetadata("sub/out.jpg");
    }
    const bool written = fs::exists("sub/out.jpg");
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
    EXPECT_TRUE(opened);
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(written);
}

// A process forked from one with a helper gets a helper of its own.
TEST_F(WriteHelperFileTest, AForkedProcessStartsItsOwnHelper)
{
    ImiStartWriteHelper();
    const int parentHelper = ImiWriteHelperPid();
    ASSERT_GT(parentHelper, 0);
    const std::string out = m_dir.filePath(QStringLiteral("child.jpg")).toStdString();
    const pid_t pid = ::fork();
    if (pid == 0) {
        CImiRef<CImiImage> image(new CImiImage());
        if (Failed(image->Open(m_photo)) || Failed(image->ReadMetadata()))
            ::_exit(2);
        image->GetMetadata()->SetValue(0x0201013B, CImiRef<CImiVar>(new CImiVarAscii("Child", 0)));
        const bool ok = Succeeded(image->WriteMetadata(out)) && ImiWriteHelperPid() != 0 &&
                        ImiWriteHelperPid() != parentHelper;
        ::_exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ImiWriteHelperPid(), parentHelper);
    EXPECT_TRUE(fs::exists(out));
}

// The check sees what a rebuilt file lost, whatever lost it: the original
// file itself passes, a copy with one thing damaged is named.
TEST(RewriteCheckTest, NamesWhatTheRebuiltFileLacks)
{
    const fs::path file = fs::path(ORVELLA_CORPUS_DIR) / "exiv2-bug884c.jpg";
    if (!fs::exists(file))
        GTEST_SKIP() << "no corpus";
    ImiLibInitialize();
    const std::string original = testutil::ReadBytes(file.string());
    // Where exiftool finds the Pentax preview and the scan.
    constexpr std::size_t kPreview = 13162;
    const std::size_t scan = original.rfind(std::string("\xFF\xDA", 2));
    ASSERT_NE(scan, std::string::npos);

    struct Case {
        const char* what;
        std::string bytes;
        const char* problem; // empty: passes
    };
    std::string preview = original, picture = original, noJfif = original;
    preview[kPreview + 100] = static_cast<char>(preview[kPreview + 100] ^ 0x55);
    picture[original.size() - 10] = static_cast<char>(picture[original.size() - 10] ^ 0x55);
    noJfif.erase(2, 18); // the JFIF segment
    const Case cases[] = {
        {"as it was", original, ""},
        {"a preview byte changed", preview,
         "the camera's preview image in the Pentax maker note would change (Exif.Pentax.PreviewOffset)"},
        {"a byte of the picture changed", picture, "the picture would change (image data)"},
        {"the JFIF segment gone", noJfif, "the JPEG's APP0 segment would be lost (segment FFE0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckedRewrite(original, c.bytes), c.problem);
    }
}

// An IPTC block nobody edited must come back as it was stored, not only with
// the same datasets (readers keep a digest of its bytes); an edited one is
// compared by its datasets. Photoshop's digest of it is a part like any other.
TEST(RewriteCheckTest, ConfirmsTheBytesOfAnIptcBlockNobodyEdited)
{
    const fs::path corpus(ORVELLA_CORPUS_DIR);
    if (!fs::exists(corpus / "GPS.jpg") || !fs::exists(corpus / "Reagan.jpg"))
        GTEST_SKIP() << "no corpus";
    ImiLibInitialize();
    const std::string gps = testutil::ReadBytes((corpus / "GPS.jpg").string());
    const std::string reagan = testutil::ReadBytes((corpus / "Reagan.jpg").string());
    // GPS.jpg's IPTC block ends in a zero byte inside its length: the same
    // datasets stored one byte shorter, the zero now the resource's padding.
    std::string padded = gps;
    const std::size_t iptc = padded.find(std::string("8BIM\x04\x04\0\0", 8));
    ASSERT_NE(iptc, std::string::npos);
    ASSERT_EQ(padded.substr(iptc + 8, 4), std::string("\0\0\x01\x12", 4));
    padded[iptc + 11] = '\x11';
    std::string digest = reagan;
    const std::size_t at = digest.find(std::string("8BIM\x04\x25\0\0\0\0\0\x10", 12));
    ASSERT_NE(at, std::string::npos);
    digest[at + 12] = static_cast<char>(digest[at + 12] ^ 0x55);

    ImiDatumEdit keyword;
    keyword.record = 2;
    keyword.tag = 25;
    keyword.typeId = Exiv2::string;
    keyword.bytes = {'C', 'o', 'm', 'm', 'u', 'n', 'i', 'c', 'a', 't', 'i', 'o', 'n', 's'};
    struct Case {
        const char* what;
        const std::string& original;
        const std::string& bytes;
        bool iptcEdited;
        const char* problem; // empty: passes
    };
    const Case cases[] = {
        {"as it was", gps, gps, false, ""},
        {"stored otherwise", gps, padded, false,
         "the IPTC data in Photoshop segment 1 of the JPEG would be stored in another form (APP13 segment "
         "1)"},
        {"stored otherwise, IPTC edited", gps, padded, true, ""},
        {"the digest changed", reagan, digest, false,
         "Photoshop's IPTC digest would change (APP13 segment 1 8BIM 0x0425)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImiImageEdits edits;
        if (c.iptcEdited)
            edits.iptc = {keyword};
        EXPECT_EQ(CheckedRewrite(c.original, c.bytes, edits), c.problem);
    }
}

// A WebP file's chunks are parts like a JPEG's segments: a picture that
// changed is seen; the flags that say EXIF and XMP are present may change.
TEST(RewriteCheckTest, SeesThePictureOfAWebP)
{
    if (!QImageWriter::supportedImageFormats().contains("webp"))
        GTEST_SKIP() << "Qt cannot write WebP here (qt6-image-formats-plugins)";
    ImiLibInitialize();
    QImage picture(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 6, y * 8, (x * y) & 255, 100 + x));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "WEBP", 80));
    const std::string original(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    // An extended header, then the alpha and the picture.
    ASSERT_EQ(original.substr(12, 4), "VP8X");
    ASSERT_EQ(original.substr(30, 4), "ALPH");
    const std::size_t alphaSize = 8 + ReadU32(original.data() + 34, IMI_LITTLE_ENDIAN);
    const std::size_t vp8 = 30 + alphaSize + alphaSize % 2;
    ASSERT_EQ(original.substr(vp8, 4), "VP8 ");

    std::string flags = original, picked = original, noAlpha = original, wider = original, cut = original;
    flags[20] = static_cast<char>(flags[20] | 0x0C);
    picked[original.size() - 5] = static_cast<char>(picked[original.size() - 5] ^ 0x55);
    noAlpha.erase(30, vp8 - 30);
    WriteU32(noAlpha.data() + 4, static_cast<std::uint32_t>(noAlpha.size() - 8), IMI_LITTLE_ENDIAN);
    wider[24] = static_cast<char>(wider[24] + 1);
    // The picture's chunk 16 bytes shorter, its length and the file's told so.
    cut.resize(cut.size() - 16);
    WriteU32(cut.data() + 4, static_cast<std::uint32_t>(cut.size() - 8), IMI_LITTLE_ENDIAN);
    WriteU32(cut.data() + vp8 + 4, static_cast<std::uint32_t>(cut.size() - vp8 - 8), IMI_LITTLE_ENDIAN);
    const struct {
        const char* what;
        const std::string& bytes;
        const char* problem; // empty: passes
    } cases[] = {
        {"as it was", original, ""},
        {"the EXIF and XMP flags set", flags, ""},
        {"a byte of the picture changed", picked, "the picture would change (chunk VP8)"},
        {"the alpha gone", noAlpha, "the picture's transparency would be lost (chunk ALPH)"},
        {"the canvas wider", wider, "the WebP header would change (chunk VP8X)"},
        {"cut short", cut, "the picture would change (chunk VP8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckedRewrite(original, c.bytes), c.problem);
    }
}

} // namespace
