// Files opened and parsed away from the user-interface thread (CImiParsedFile)
// read exactly as files opened and read there; and a file that another
// program cuts short or rewrites while it is open fails with its own code,
// never with SIGBUS.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QTemporaryDir>

#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imimetadata.h"
#include "imilib/imithumbnail.h"
#include "imilib/imivar.h"
#include "tests/support/registry_testutil.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

// The corpus folder comes from a build-time definition; each test skips itself when the files it
// needs are absent.
const fs::path kCorpus = ORVELLA_CORPUS_DIR;

std::string Hex(const std::uint8_t* data, std::size_t size)
{
    // Two lowercase digits per byte, high nibble first: the byte 0xa5 becomes "a5".
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// Everything a read leaves in the image, one line per entry.
std::vector<std::string> Describe(CImiImage& image, HRESULT read)
{
    std::vector<std::string> lines;
    std::ostringstream head;
    // The read result is printed as an unsigned hex number, so failure codes compare as the same
    // text on both sides.
    head << "read " << std::hex << static_cast<std::uint32_t>(read);
    const ImiReadSkips& skips = image.GetReadSkips();
    head << " skips " << skips.exif << "/" << skips.iptc << "/" << skips.xmp << "/" << skips.unknownGroups
         << "/" << skips.errors << "/" << skips.thumbnailError;
    lines.push_back(head.str());
    // A thumbnail adds one line with its runtime class name and its original bytes in hex; an
    // image without one adds nothing.
    if (const CImiRef<CImiThumbnail> thumbnail = image.GetThumbnail()) {
        const auto& bytes = thumbnail->GetOriginalBytes();
        lines.push_back(std::string("thumbnail ") + thumbnail->GetRuntimeClass()->name + " " +
                        Hex(bytes.data(), bytes.size()));
    }
    const CImiRef<CImiMetadata> metadata = image.GetMetadata();
    // Without metadata, only the head line and any thumbnail line are returned.
    if (!metadata)
        return lines;
    for (const CImiMetadataItem& item : metadata->GetItems()) {
        std::ostringstream line;
        line << std::hex << item.GetId() << " " << item.IsModified() << " " << item.GetName() << " "
             << item.GetExiv2Group() << " ";
        const CImiRef<CImiVar>& value = item.GetValue();
        if (value) {
            // A negative size from GetSize is clamped to zero before the buffer is made.
            std::vector<std::uint8_t> raw(static_cast<std::size_t>(std::max(0, value->GetSize())));
            const bool got = value->GetRaw(raw.data(), static_cast<int>(raw.size()), IMI_LITTLE_ENDIAN);
            std::string text;
            value->ToString(text, 0);
            // When GetRaw fails, the bytes show as "-", while the class, count and text still
            // appear.
            line << value->GetRuntimeClass()->name << " " << value->GetCount() << " "
                 << (got ? Hex(raw.data(), raw.size()) : "-") << " " << text;
        }
        lines.push_back(line.str());
    }
    return lines;
}

// The lines that differ, with their place.
std::vector<std::string> Differences(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> lines;
    // Walks to the end of the longer list, and a line present in only one list is set against
    // "(none)". For example, lists of 3 and 4 lines report "3: (none) <> " plus the fourth line.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string left = i < a.size() ? a[i] : "(none)";
        const std::string right = i < b.size() ? b[i] : "(none)";
        if (left != right)
            lines.push_back(std::to_string(i) + ": " + left + " <> " + right);
    }
    return lines;
}

// Lists the regular files in the corpus folder, leaving out the manifest. Sorting keeps the order
// the same on every run, and an unreadable folder yields an empty list through the error code
// instead of an exception.
std::vector<fs::path> CorpusFiles()
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kCorpus, ec)) {
        if (entry.is_regular_file() && entry.path().filename() != "MANIFEST.tsv")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ParsedFileTest, EveryCorpusFileReadsAsWhenOpenedOnTheThreadItself)
{
    const std::vector<fs::path> files = CorpusFiles();
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << kCorpus;
    // The registry returned here is held until the test ends, so every read below runs while it
    // exists.
    const auto registry = testutil::BuildTableRegistry();

    // Parsed on other threads, as the folder reader's read-ahead does it.
    std::vector<std::future<std::unique_ptr<CImiParsedFile>>> parses;
    // All at once: Exiv2 must give every thread what it gives one.
    for (const fs::path& file : files)
        parses.push_back(
            std::async(std::launch::async, [path = file.string()] { return CImiParsedFile::Parse(path); }));

    // Counts the files that opened and were compared; the final check demands more than 20, so a
    // run where nearly every open fails does not pass quietly.
    int compared = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].filename().string());
        // get() waits for this file's parse; the futures were created in the order of files, so
        // index i pairs each parse with its path.
        std::unique_ptr<CImiParsedFile> parsed = parses[i].get();
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->GetPath(), files[i].string());

        // The same file is opened from its path on this thread, giving the reference result to
        // compare against.
        CImiRef<CImiImage> here(new CImiImage());
        const HRESULT openedHere = here->Open(files[i].string());
        CImiRef<CImiImage> adopted(new CImiImage());
        const HRESULT openedElsewhere = adopted->Open(std::move(parsed));
        // Both opens must give the same result, failures included; a failed open ends the
        // comparison for that file.
        ASSERT_EQ(openedElsewhere, openedHere);
        EXPECT_EQ(adopted->HasExiv2Image(), here->HasExiv2Image());
        if (Failed(openedHere))
            continue;
        const HRESULT readHere = here->ReadMetadata();
        const HRESULT readElsewhere = adopted->ReadMetadata();
        // Both images are described in full and compared line by line, so any difference in skips,
        // thumbnail bytes or item values shows with its index.
        const std::vector<std::string> expected = Describe(*here, readHere);
        EXPECT_EQ(Differences(Describe(*adopted, readElsewhere), expected), std::vector<std::string>());
        // A second read parses again, as it does for any image.
        EXPECT_EQ(
            Differences(Describe(*adopted, adopted->ReadMetadata()), Describe(*here, here->ReadMetadata())),
            std::vector<std::string>());
        ++compared;
    }
    EXPECT_GT(compared, 20);
}

TEST(ParsedFileTest, AClosedImageHandsItsFileOverToBeFreedElsewhere)
{
    const fs::path file = kCorpus / "Reagan.jpg";
    if (!fs::exists(file))
        GTEST_SKIP() << "no corpus at " << kCorpus;
    const auto registry = testutil::BuildTableRegistry();
    CImiRef<CImiImage> image(new CImiImage());
    // The parse result is moved straight into Open, so the image owns the parsed file from here
    // on.
    ASSERT_EQ(image->Open(CImiParsedFile::Parse(file.string())), S_OK);
    ASSERT_EQ(image->ReadMetadata(), S_OK);
    std::unique_ptr<CImiParsedFile> closed;
    // Close hands the parsed file to the caller instead of freeing it; the checks below show the
    // image closed, but with its path and metadata kept.
    image->Close(closed);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(image->IsOpen());
    EXPECT_FALSE(image->HasExiv2Image());
    EXPECT_EQ(image->GetIo().GetPath(), file.string()); // the path stays, as after Close
    EXPECT_TRUE(image->GetMetadata());
    // With its file handed off, a new read fails with IMI_E_OPEN_FAILED rather than reading.
    EXPECT_EQ(image->ReadMetadata(), IMI_E_OPEN_FAILED);
    // The parsed file is freed on another thread, which is joined at once.
    std::thread([&] { closed.reset(); }).join();
}

// ---- A file that changes under us --------------------------------------------------------------

class TempDir {
public:
    // Joins the temporary folder's path and a name with a slash; the folder and its contents are
    // removed when the TempDir is destroyed.
    std::string Path(const std::string& name) const { return (m_dir.path() + '/').toStdString() + name; }

private:
    QTemporaryDir m_dir;
};

// A photo of more than 8 MiB: a corpus JPEG with a thumbnail and a long tail
// after its end marker, as some cameras and editors leave; or a big TIFF.
std::string MakeBigJpeg(const TempDir& dir)
{
    const fs::path source = kCorpus / "exiv2-canon-eos-20d.jpg";
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or unreadable source gives an empty path, which callers assert against.
    if (bytes.empty())
        return {};
    // Adds 9 MiB (9 << 20 = 9437184 bytes) of one filler byte after the JPEG, so the file exceeds
    // the 8 MiB checked below whatever the source's own size.
    bytes.append(9u << 20, '\x5a');
    const std::string path = dir.Path("big.jpg");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string MakeBigTiff(const TempDir& dir)
{
    QImage picture(2400, 1600, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const std::string path = dir.Path("big.tif");
    // An empty path is returned when Qt cannot save the TIFF, for example without its TIFF plugin.
    return picture.save(QString::fromStdString(path), "TIFF") ? path : std::string();
}

off_t SizeOf(const std::string& path)
{
    struct stat st {};
    // Returns -1 when stat fails, which the size assertion treats as too small.
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(FileChangedTest, AFileCutShortWhileOpenFailsItsReadsWithoutEndingTheProgram)
{
    if (!fs::exists(kCorpus / "exiv2-canon-eos-20d.jpg"))
        GTEST_SKIP() << "no corpus at " << kCorpus;
    const auto registry = testutil::BuildTableRegistry();
    TempDir dir;
    const struct {
        const char* name;
        std::string path;
    } files[] = {{"JPEG with a long tail", MakeBigJpeg(dir)}, {"TIFF", MakeBigTiff(dir)}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(f.path.empty());
        // 8 << 20 is 8388608 bytes, the 8 MiB that each file must exceed.
        ASSERT_GT(SizeOf(f.path), off_t{8} << 20);

        // Cut short right after the open, before Exiv2 read the metadata.
        CImiRef<CImiImage> image(new CImiImage());
        ASSERT_EQ(image->Open(f.path), S_OK);
        // After the cut, reads and decodes must fail with IMI_E_FILE_CHANGED, leave no metadata or
        // thumbnail, and keep no data pointer into the file.
        ASSERT_EQ(::truncate(f.path.c_str(), 4000), 0);
        EXPECT_EQ(image->ReadMetadata(), IMI_E_FILE_CHANGED);
        EXPECT_FALSE(image->GetMetadata());
        EXPECT_FALSE(image->GetThumbnail());
        QImage picture;
        EXPECT_EQ(image->DecodeImage(picture), IMI_E_FILE_CHANGED);
        EXPECT_EQ(image->GetIo().GetData(), nullptr);
        image->Close();
        ASSERT_EQ(::unlink(f.path.c_str()), 0);
    }
}

TEST(FileChangedTest, ReadMetadataKeepsWhatItReadAndLaterReadsFail)
{
    if (!fs::exists(kCorpus / "exiv2-canon-eos-20d.jpg"))
        GTEST_SKIP() << "no corpus at " << kCorpus;
    const auto registry = testutil::BuildTableRegistry();
    TempDir dir;
    const std::string path = MakeBigJpeg(dir);
    ASSERT_FALSE(path.empty());

    // The same steps run once for a path opened here and once for a file parsed on another thread,
    // so both ways of opening must report the change alike.
    for (bool parsedElsewhere : {false, true}) {
        SCOPED_TRACE(parsedElsewhere ? "parsed on another thread" : "opened here");
        CImiRef<CImiImage> image(new CImiImage());
        if (parsedElsewhere) {
            std::unique_ptr<CImiParsedFile> parsed;
            // The thread is joined before Open, so the parse has finished and parsed holds its
            // result.
            std::thread([&] { parsed = CImiParsedFile::Parse(path); }).join();
            ASSERT_EQ(image->Open(std::move(parsed)), S_OK);
        } else {
            ASSERT_EQ(image->Open(path), S_OK);
        }
        ASSERT_EQ(image->ReadMetadata(), S_OK);
        // The thumbnail taken here is checked again after the file changes.
        ASSERT_TRUE(image->GetThumbnail());

        // Another program rewrites the file in place, then cuts it short.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Overwrites the first four bytes in place; the file keeps its size.
        ASSERT_EQ(::pwrite(fd, "\xff\xd8\xff\xe1", 4, 0), 4);
        // Leaves the access time as it was and sets the modification time to 2000000000 seconds
        // past the epoch, so the change shows in the file's times as well as its bytes.
        const struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
        ASSERT_EQ(::futimens(fd, later), 0);
        ::close(fd);
        // IsUnchanged reports the change before any read is tried.
        EXPECT_FALSE(image->GetIo().IsUnchanged());
        EXPECT_EQ(image->ReadMetadata(), IMI_E_FILE_CHANGED);
        // Only after that read has failed is the file cut to 100 bytes, so the decode below meets
        // a file both rewritten and shortened.
        ASSERT_EQ(::truncate(path.c_str(), 100), 0);
        QImage picture;
        EXPECT_EQ(image->DecodeImage(picture), IMI_E_FILE_CHANGED);
        // The thumbnail read before the change is our own copy.
        ASSERT_TRUE(image->GetThumbnail());
        EXPECT_TRUE(image->GetThumbnail()->IsValid());
        image->Close();
        std::remove(path.c_str());
        // The file is removed and made again at the same path, so the second pass starts from an
        // untouched copy.
        ASSERT_FALSE(MakeBigJpeg(dir).empty());
    }
}

} // namespace
