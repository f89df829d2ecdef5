// Writing metadata back: where the file goes and what happens when it
// cannot be written (no file is ever written over, failures leave the
// original and no partial file), and what is written: text counts, the
// thumbnail, a kept Unicode comment, the GPS defaults, the 35 mm focal length
// and the EXIF keys.

#include <cmath>
#include <csignal>
#include <string>

#include <QImage>
#include <QRegularExpression>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exiv2/exiv2.hpp>

#include "imilib/imiwritehelper.h"
#include "tests/support/imagewrite_testutil.h"

using namespace imagewrite;

namespace {

// ---- Where the file goes and what happens when it cannot -----------------------------------------

TEST_F(ImageWriteTest, NeverWritesOverAFile)
{
    // The original gets an EXIF Make so it has metadata to read. Its bytes are saved so the end of
    // the test can show that no attempted write, failed or not, changed it.
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Exif.Image.Make Orvella")});
    const std::string bytes = testutil::ReadBytes(original.string());
    const fs::path link = Path("link.jpg");
    ASSERT_EQ(::link(original.c_str(), link.c_str()), 0);
    const fs::path other = Path("other.jpg");
    ASSERT_TRUE(testutil::WriteBytes(other.string(), "keep"));
    // An existing, read-only file stands for any file already at the target path: the write must
    // refuse it with ERROR_FILE_EXISTS and leave its content "keep" untouched.
    ASSERT_EQ(::chmod(other.c_str(), 0444), 0);

    // Read yields an image whose metadata has been read, unlike the unread image below, so only
    // this one may be written.
    CImiRef<CImiImage> image = Read(original);
    image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));
    const HRESULT sharing = HResultFromWin32(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(image->WriteMetadata(original.string()), sharing);
    EXPECT_EQ(image->WriteMetadata(link.string()), sharing); // the same file under another name
    EXPECT_EQ(image->WriteMetadata(other.string()), HResultFromWin32(ERROR_FILE_EXISTS));
    EXPECT_EQ(testutil::ReadBytes(other.string()), "keep");
    // A target whose parent folder does not exist gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(image->WriteMetadata(Path("no/such/folder/out.jpg").string()),
              HResultFromWin32(ERROR_FILE_NOT_FOUND));

    // The image stays open and can be written again.
    EXPECT_EQ(image->WriteMetadata(Path("out1.jpg").string()), S_OK);
    EXPECT_EQ(image->WriteMetadata(Path("out2.jpg").string()), S_OK);
    // Two writes of the same image state produce identical bytes, so a write neither consumes nor
    // alters what the image holds.
    EXPECT_EQ(testutil::ReadBytes(Path("out1.jpg").string()), testutil::ReadBytes(Path("out2.jpg").string()));
    image->Close();
    // Checked after Close so every write above, successful or refused, has finished with the
    // original.
    EXPECT_EQ(testutil::ReadBytes(original.string()), bytes);

    // Without a read the write would lose the metadata it never saw; a closed image has no file.
    CImiRef<CImiImage> unread(new CImiImage());
    // Open alone succeeds, but writing before ReadMetadata is refused with IMI_E_READ_FAILED.
    // After Close the same call gives IMI_E_OPEN_FAILED instead.
    ASSERT_EQ(unread->Open(original.string()), S_OK);
    EXPECT_EQ(unread->WriteMetadata(Path("out3.jpg").string()), IMI_E_READ_FAILED);
    unread->Close();
    EXPECT_EQ(unread->WriteMetadata(Path("out3.jpg").string()), IMI_E_OPEN_FAILED);
    // Neither refused write leaves an out3.jpg behind.
    EXPECT_FALSE(fs::exists(Path("out3.jpg")));
}

TEST_F(ImageWriteTest, WritesIntoATemporaryFileTheCallerMade)
{
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Exif.Image.Make Orvella")});
    ::chmod(original.c_str(), 0640);
    CImiRef<CImiImage> image = Read(original);
    image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));

    CImiStreamFileIo temp;
    ASSERT_EQ(temp.OpenTemporary(Dir().string(), "IMI"), S_OK);
    EXPECT_EQ(image->WriteMetadata(temp), S_OK);
    EXPECT_FALSE(temp.IsOpen());
    struct stat st {};
    ASSERT_EQ(::stat(temp.GetPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u); // the original's
    // ExiftoolTags keys are "group:tag" names as exiftool reports them.
    EXPECT_EQ(testutil::ExiftoolTags(temp.GetPath()).at("IFD0:Artist"), "Orvella Tester");

    // A refused write removes the file it was given.
    CImiStreamFileIo again;
    ASSERT_EQ(again.OpenTemporary(Dir().string(), "IMI"), S_OK);
    const std::string path = again.GetPath();
    CImiImage* raw = image.Get();
    EXPECT_EQ(raw->WriteMetadata(again), S_OK);
    CImiStreamFileIo refused;
    ASSERT_EQ(refused.OpenTemporary(Dir().string(), "IMI"), S_OK);
    CImiRef<CImiImage> unread(new CImiImage());
    ASSERT_EQ(unread->Open(original.string()), S_OK);
    // The unread image refuses the write, and the temporary file it was given is deleted, so a
    // refusal leaves no empty file in the folder.
    EXPECT_EQ(unread->WriteMetadata(refused), IMI_E_READ_FAILED);
    EXPECT_FALSE(fs::exists(refused.GetPath()));
}

TEST_F(ImageWriteTest, FailedWritesLeaveTheOriginalAndNoPartialFile)
{
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Exif.Image.Make Orvella"),
                           QStringLiteral("set Iptc.Application2.Headline Old")});
    const std::string bytes = testutil::ReadBytes(original.string());
    const fs::path ro = Path("readonly");
    fs::create_directory(ro);
    // The test folder is made traversable and the original readable so the unprivileged child can
    // open it. The 0555 folder can be listed but not written into.
    ASSERT_EQ(::chmod(Dir().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(original.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(ro.c_str(), 0555), 0);

    // An unwritable folder (as an ordinary user: root writes anywhere).
    const int denied = testutil::RunUnprivileged([&] {
        CImiRef<CImiImage> image(new CImiImage());
        if (Failed(image->Open(original.string())) || Failed(image->ReadMetadata()))
            return 2;
        image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));
        return image->WriteMetadata((ro / "out.jpg").string()) == HResultFromWin32(ERROR_ACCESS_DENIED) ? 0
                                                                                                        : 1;
    });
    ::chmod(ro.c_str(), 0755);
    EXPECT_EQ(denied, 0);
    // Nothing, not even a partial file, was left in the folder that refused the write.
    EXPECT_TRUE(Entries(ro).isEmpty());

    // A full disk: a file-size limit smaller than the image, in a child of our own.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 512 bytes, so the child cannot raise the limit again.
        const rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CImiRef<CImiImage> image(new CImiImage());
        if (Failed(image->Open(original.string())) || Failed(image->ReadMetadata()))
            ::_exit(2);
        image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));
        const HRESULT hr = image->WriteMetadata(Path("full.jpg").string());
        ::_exit(hr == HResultFromWin32(ERROR_DISK_FULL) ? 0 : 1);
    }
    // status stays -1 unless waitpid fills it, and it is printed if the expectation fails.
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The write that ran out of room removed its partial output.
    EXPECT_FALSE(fs::exists(Path("full.jpg")));

    // A file system that is full, and one mounted read-only: small ones of our
    // own, in a mount namespace of a child (skipped where that is not allowed).
    const fs::path mounts = Path("mounts");
    fs::create_directories(mounts / "full");
    fs::create_directories(mounts / "readonly");
    const pid_t mounter = ::fork();
    if (mounter == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", (mounts / "full").c_str(), "tmpfs", 0, "size=8k") != 0 ||
            ::mount("tmpfs", (mounts / "readonly").c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            ::_exit(77);
        CImiRef<CImiImage> image(new CImiImage());
        if (Failed(image->Open(original.string())) || Failed(image->ReadMetadata()))
            ::_exit(2);
        // A 20000-character Artist makes the output larger than the 8k tmpfs, so the write must
        // run out of space there.
        image->GetMetadata()->SetValue(kArtist, Ascii(std::string(20000, 'x').c_str()));
        if (image->WriteMetadata((mounts / "full" / "out.jpg").string()) != HResultFromWin32(ERROR_DISK_FULL))
            ::_exit(3);
        // Exit codes 3, 4 and 5 tell which of the three checks failed: the wrong disk-full result,
        // files left on the full file system, or the wrong result on the read-only one.
        if (!fs::is_empty(mounts / "full"))
            ::_exit(4);
        if (image->WriteMetadata((mounts / "readonly" / "out.jpg").string()) !=
            HResultFromWin32(ERROR_ACCESS_DENIED))
            ::_exit(5);
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(mounter, &status, 0), mounter);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 77) {
        std::printf("[ skipped  ] no mount namespace here: full and read-only file systems not tried\n");
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Because the mounts were private to the child, the parent still sees the plain empty
    // directory.
    EXPECT_TRUE(fs::is_empty(mounts / "full")); // the mounts were the child's alone

    // Exiv2 crashing or hanging in the write helper: the helper is replaced.
    CImiRef<CImiImage> image = Read(original);
    image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));
    ASSERT_EQ(image->WriteMetadata(Path("before.jpg").string()), S_OK);
    const int helper = ImiWriteHelperPid();
    ImiSetWriteHelperFault(ImiHelperFault::Crash);
    EXPECT_EQ(image->WriteMetadata(Path("crashed.jpg").string()), IMI_E_WRITE_FAILED);
    // A pid of 0 after the crash means no helper is left running.
    EXPECT_EQ(ImiWriteHelperPid(), 0);
    const int timeout = CImiImage::GetWriteTimeout();
    CImiImage::SetWriteTimeout(300);
    ImiSetWriteHelperFault(ImiHelperFault::Hang);
    EXPECT_EQ(image->WriteMetadata(Path("hung.jpg").string()), IMI_E_WRITE_FAILED);
    ImiSetWriteHelperFault(ImiHelperFault::None);
    CImiImage::SetWriteTimeout(timeout);
    EXPECT_FALSE(fs::exists(Path("crashed.jpg")));
    EXPECT_FALSE(fs::exists(Path("hung.jpg")));
    // And the next write of the same image succeeds, in a new helper.
    EXPECT_EQ(image->WriteMetadata(Path("fine.jpg").string()), S_OK);
    EXPECT_NE(ImiWriteHelperPid(), 0);
    EXPECT_NE(ImiWriteHelperPid(), helper);
    // The write after the faults produces the same bytes as the one before them, so the failed
    // writes left the image's state as it was.
    EXPECT_EQ(testutil::ReadBytes(Path("fine.jpg").string()),
              testutil::ReadBytes(Path("before.jpg").string()));
    image->Close();
    EXPECT_EQ(testutil::ReadBytes(original.string()), bytes);
}

// ---- What is written ------------------------------------------------------------------------------------

TEST_F(ImageWriteTest, TextsAreCountedAsTheirStandardsWantIt)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2";
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Exif.Image.Make Orvella")});
    CImiRef<CImiImage> image = Read(original);
    // "Tester" has 6 characters and "Headline" 8, so the listing should show an EXIF count of 7
    // and an IPTC count of 8.
    image->GetMetadata()->SetValue(kArtist, Ascii("Tester"));
    image->GetMetadata()->SetValue(kHeadline, Ascii("Headline"));
    ASSERT_EQ(image->WriteMetadata(Path("out.jpg").string()), S_OK);
    // exiv2's -Pkyc prints each key with its type and count. The \b in the patterns keeps a count
    // of 7 from matching 70.
    const QString listing = QString::fromUtf8(
        testutil::RunTool("exiv2", {QStringLiteral("-Pkyc"), testutil::Q(Path("out.jpg"))}));
    // EXIF counts the terminating zero, IPTC does not.
    EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("Exif.Image.Artist +Ascii +7\\b"))))
        << listing.toStdString();
    EXPECT_TRUE(
        listing.contains(QRegularExpression(QStringLiteral("Iptc.Application2.Headline +String +8\\b"))));
}

TEST_F(ImageWriteTest, TheThumbnailIsWrittenAnewOnlyWhenReplaced)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    // A thumbnail exiv2 inserts from photo-thumb.jpg.
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Exif.Image.Make Orvella")});
    // The small red JPEG is written as photo-thumb.jpg, the name exiv2 -it takes the thumbnail
    // from for photo.jpg.
    QImage small(32, 24, QImage::Format_RGB32);
    small.fill(qRgb(200, 10, 10));
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(ImiEncodeJpeg(small, 90, jpeg));
    ASSERT_TRUE(
        testutil::WriteBytes(Path("photo-thumb.jpg").string(), std::string(jpeg.begin(), jpeg.end())));
    int code = -1;
    testutil::RunTool("exiv2", {QStringLiteral("-it"), testutil::Q(original)}, nullptr, &code);
    ASSERT_EQ(code, 0);
    // The thumbnail's bytes as exiv2 extracts them (exiftool holds back
    // thumbnails that are not valid JPEG); empty when there is none.
    const fs::path extracted = Path("extracted");
    fs::create_directory(extracted);
    // Any earlier extraction is removed first, so a file without a thumbnail yields an empty array
    // rather than stale bytes.
    auto thumbnailOf = [&](const fs::path& file) {
        const fs::path out = extracted / (file.stem().string() + "-thumb.jpg");
        fs::remove(out);
        testutil::RunTool("exiv2", {QStringLiteral("-et"), QStringLiteral("-l"), testutil::Q(extracted),
                                    testutil::Q(file)});
        return fs::exists(out) ? QByteArray::fromStdString(testutil::ReadBytes(out.string())) : QByteArray();
    };
    const QByteArray stored = thumbnailOf(original);
    // The stored thumbnail is exactly as large as the encoded JPEG, so exiv2 inserted it as it
    // was.
    ASSERT_EQ(stored.size(), static_cast<qsizetype>(jpeg.size()));

    // Unchanged: the same bytes, not a copy encoded again.
    CImiRef<CImiImage> image = Read(original);
    image->GetMetadata()->SetValue(kArtist, Ascii("Tester"));
    ASSERT_EQ(image->WriteMetadata(Path("same.jpg").string()), S_OK);
    // With only Artist changed, the thumbnail comes back byte for byte, not re-encoded.
    EXPECT_EQ(thumbnailOf(Path("same.jpg")), stored);

    // Replaced with a new picture: encoded, the new size.
    CImiRef<CImiThumbnail> made(new CImiThumbnailCompressed());
    QImage big(640, 480, QImage::Format_RGB32);
    big.fill(qRgb(0, 200, 0));
    // The 640x480 picture is expected to come out at 160x120, keeping its 4:3 shape.
    ASSERT_TRUE(made->ResampleToFit(big));
    image->SetThumbnail(made);
    ASSERT_EQ(image->WriteMetadata(Path("new.jpg").string()), S_OK);
    QImage back;
    const QByteArray written = thumbnailOf(Path("new.jpg"));
    ASSERT_TRUE(back.loadFromData(written, "JPEG"));
    EXPECT_EQ(back.size(), QSize(160, 120));

    // Removed by the user: gone.
    image->SetThumbnail(CImiRef<CImiThumbnail>());
    ASSERT_EQ(image->WriteMetadata(Path("none.jpg").string()), S_OK);
    EXPECT_TRUE(thumbnailOf(Path("none.jpg")).isEmpty());
    EXPECT_EQ(testutil::ExiftoolTags(Path("none.jpg")).at("IFD0:Artist"), "Tester");

    // A thumbnail that does not decode survives a write as it was.
    const std::string garbage(300, '\x5A');
    const fs::path bad = MakeJpeg("bad.jpg");
    Exiv2Modify(bad, {QStringLiteral("set Exif.Image.Make Orvella")});
    ASSERT_TRUE(testutil::WriteBytes(Path("bad-thumb.jpg").string(), "\xFF\xD8" + garbage));
    testutil::RunTool("exiv2", {QStringLiteral("-it"), testutil::Q(bad)}, nullptr, &code);
    ASSERT_EQ(code, 0);
    const QByteArray badStored = thumbnailOf(bad);
    ASSERT_FALSE(badStored.isEmpty());
    CImiRef<CImiImage> badImage = Read(bad);
    ASSERT_TRUE(badImage->GetThumbnail());
    EXPECT_FALSE(badImage->GetThumbnail()->IsValid());
    badImage->GetMetadata()->SetValue(kArtist, Ascii("Tester"));
    ASSERT_EQ(badImage->WriteMetadata(Path("bad-out.jpg").string()), S_OK);
    EXPECT_EQ(thumbnailOf(Path("bad-out.jpg")), badStored);

    // A file without thumbnail gets the one made for it.
    const fs::path plain = MakeJpeg("plain.jpg");
    Exiv2Modify(plain, {QStringLiteral("set Exif.Image.Make Orvella")});
    CImiRef<CImiImage> plainImage = Read(plain);
    // A file without a thumbnail reads as a null one, and the thumbnail made above can be given to
    // a second image.
    EXPECT_FALSE(plainImage->GetThumbnail());
    plainImage->SetThumbnail(made);
    ASSERT_EQ(plainImage->WriteMetadata(Path("plain-out.jpg").string()), S_OK);
    EXPECT_FALSE(thumbnailOf(Path("plain-out.jpg")).isEmpty());
}

// A Unicode comment kept as read goes out in the byte order of the file.
TEST_F(ImageWriteTest, KeptUnicodeCommentFollowsTheFileByteOrder)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool";
    const fs::path original = CopyCorpus("Reagan.tiff"); // big-endian
    CImiRef<CImiImage> image = Read(original);
    // "Hi", its end, then bytes that are not padding: the comment keeps them.
    const std::uint8_t raw[] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0, 'H', 0, 'i', 0, 0, 0, 'X', 0};
    CImiRef<CImiVar> comment(new CImiVarExifComment());
    // The comment is given in little-endian order but written into a big-endian TIFF. exiftool
    // reading "Hi" at the start shows the text was put into the file's byte order.
    ASSERT_TRUE(comment->SetRaw(raw, sizeof raw, sizeof raw, IMI_LITTLE_ENDIAN));
    ASSERT_TRUE(static_cast<CImiVarExifComment&>(*comment).KeepsOriginalBytes());
    constexpr ImiTagId kUserComment = 0x02029286;
    image->GetMetadata()->SetItem(CImiMetadataItem(kUserComment, comment));
    // The item is marked modified, as an edited item would be, so the write carries the kept
    // comment out.
    image->GetMetadata()->GetAt(image->GetMetadata()->FindItem(kUserComment))->SetModified(true);
    ASSERT_EQ(image->WriteMetadata(Path("out.tiff").string()), S_OK);
    const auto tags = testutil::ExiftoolTags(Path("out.tiff"));
    ASSERT_TRUE(tags.count("ExifIFD:UserComment"));
    EXPECT_EQ(tags.at("ExifIFD:UserComment").substr(0, 2), "Hi");
}

TEST_F(ImageWriteTest, GpsVersionAndDatumAreAddedWhereMissing)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    const fs::path bare = MakeJpeg("bare.jpg");
    Exiv2Modify(bare, {QStringLiteral("set Exif.GPSInfo.GPSLatitudeRef N"),
                       QStringLiteral("set Exif.GPSInfo.GPSLatitude 48/1 8/1 0/1")});
    const fs::path own = MakeJpeg("own.jpg");
    Exiv2Modify(own, {QStringLiteral("set Exif.GPSInfo.GPSVersionID 2 3 0 0"),
                      QStringLiteral("set Exif.GPSInfo.GPSMapDatum TOKYO"),
                      QStringLiteral("set Exif.GPSInfo.GPSLatitudeRef N")});
    const fs::path none = MakeJpeg("none.jpg");
    Exiv2Modify(none, {QStringLiteral("set Exif.Image.Make Orvella")});
    struct Case {
        fs::path file;
        const char* version;
        const char* datum;
    };
    for (const Case& c :
         {Case{bare, "2.2.0.0", "WGS-84"}, Case{own, "2.3.0.0", "TOKYO"}, Case{none, "", ""}}) {
        SCOPED_TRACE(c.file.filename().string());
        CImiRef<CImiImage> image = Read(c.file);
        const fs::path target = Path("out-" + c.file.filename().string());
        // These images have no changes made, so any success code is accepted, not only S_OK.
        ASSERT_TRUE(Succeeded(image->WriteMetadata(target.string())));
        const auto tags = testutil::ExiftoolTags(target);
        EXPECT_EQ(tags.count("GPS:GPSVersionID") ? tags.at("GPS:GPSVersionID") : "", c.version);
        EXPECT_EQ(tags.count("GPS:GPSMapDatum") ? tags.at("GPS:GPSMapDatum") : "", c.datum);
    }
}

// ---- Focal length and keys -------------------------------------------------------------------------------

TEST_F(ImageWriteTest, FocalLength35mm)
{
    const fs::path original = MakeJpeg("photo.jpg");
    struct Case {
        double factor;
        std::uint32_t num, den;
        bool ok;
        int expected;
    };
    const double nan = std::nan("");
    // 1.5×50 is 75, and 1.6×35/2 is 1.6×17.5, which is 28. Factors that are tiny, negative, NaN,
    // infinite or 2000 are refused, as is a zero denominator. 65535 is the largest accepted
    // result: 131071/2 is 65535.5 and still gives 65535, while 65536 is refused.
    const Case cases[] = {
        {1.5, 50, 1, true, 75},      {1.6, 35, 2, true, 28},  {0.00001, 50, 1, false, 0},
        {-2, 50, 1, false, 0},       {nan, 50, 1, false, 0},  {INFINITY, 50, 1, false, 0},
        {2000, 50, 1, false, 0},     {1.5, 1, 0, false, 0},   {1, 65535, 1, true, 65535},
        {1, 131071, 2, true, 65535}, {1, 65536, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.factor) + " x " + std::to_string(c.num) + "/" + std::to_string(c.den));
        CImiRef<CImiImage> image = Read(original);
        CImiMetadata& m = *image->GetMetadata();
        m.AddValue(IMI_TAG_EXIF_FOCALLENGTH, CImiVarRational(1, c.num, c.den));
        EXPECT_EQ(image->SetFocalLength35mm(c.factor), c.ok);
        const CImiRef<CImiVar> value = m.GetValue(IMI_TAG_EXIF_FOCALLENGTH35MM);
        // A refused calculation leaves no 35 mm focal length in the metadata.
        if (!c.ok) {
            EXPECT_FALSE(value);
            continue;
        }
        ASSERT_TRUE(value);
        int element = -1;
        ASSERT_TRUE(value->GetElement(&element, 0));
        EXPECT_EQ(element, c.expected);
    }
    // Without a container, or without a rational focal length.
    CImiRef<CImiImage> image = Read(original);
    // Without an added focal length the call fails, and again once the metadata container is null.
    EXPECT_FALSE(image->SetFocalLength35mm(1.5));
    image->SetMetadata(CImiRef<CImiMetadata>());
    EXPECT_FALSE(image->SetFocalLength35mm(1.5));
}

TEST_F(ImageWriteTest, ExifKeysKeepTheGroupTheyCameFrom)
{
    struct Case {
        ImiTagId id;
        const char* group;
        const char* key; // empty: no key
    };
    // The first three ids get their group's default Exiv2 name. A group set on the item overrides
    // the default, as SubImage2 and Image2 show. An id from a group without an Exiv2 name, a group
    // name Exiv2 does not know, or a non-EXIF id gives no key.
    const Case cases[] = {
        {0x0201013B, "", "Exif.Image.Artist"},
        {0x0202829D, "", "Exif.Photo.FNumber"},
        {0x02030000, "", "Exif.GPSInfo.GPSVersionID"},
        {0x02010102, "SubImage2", "Exif.SubImage2.BitsPerSample"},
        {0x020100FE, "Image2", "Exif.Image2.NewSubfileType"},
        {0x02FE0001, "", ""},            // a group with no Exiv2 name
        {0x0201013B, "NoSuchGroup", ""}, // a name Exiv2 does not know
        {0x0302000A, "", ""},            // not EXIF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CImiMetadataItem item(c.id, Ascii("x"));
        item.SetExiv2Group(c.group);
        const std::unique_ptr<Exiv2::ExifKey> key = CImiImage::MakeExifKey(item);
        // A null key is compared as the empty string, matching the cases written with "".
        EXPECT_EQ(key ? key->key() : "", c.key);
    }
}

} // namespace
