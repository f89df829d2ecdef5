// The frame over copies of every corpus file, driven as a user drives it:
// the copies, their rows, the outcome the progress log gives each, and
// batches run until every file has one.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/batchoperation.h"
#include "app/filelistview.h"
#include "app/mainframe.h"
#include "imilib/imiimage.h"
#include "imilib/tagsregistry.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/frame_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"
#include "tests/support/rewritediff_testutil.h"
#include "tests/support/tools_testutil.h"

namespace corpusflow {

using namespace IMILib;

namespace fs = std::filesystem;
inline const fs::path kCorpus = ORVELLA_CORPUS_DIR;

using Tags = std::map<std::string, std::string>;

// What a file's row says about it in the progress log.
inline const char* const kOk = " ... OK.";
inline const char* const kUnchanged = " ... Nothing to change, left as it is.";
inline const char* const kFail = " ... Fail.";

// A refused row's reason is a sentence a photographer reads; the technical
// name (an Exiv2 key, a page of a TIFF file, a JPEG segment, a MIME type)
// comes at most in parentheses after it.
inline void ExpectPlainReason(const std::string& outcome)
{
    const std::string head = std::string(kFail) + " (";
    ASSERT_EQ(outcome.rfind(head, 0), 0u) << outcome;
    ASSERT_FALSE(outcome.empty());
    ASSERT_EQ(outcome.back(), ')') << outcome;
    const std::string reason = outcome.substr(head.size(), outcome.size() - head.size() - 1);
    const std::string sentence = reason.substr(0, reason.find(" ("));
    EXPECT_GE(std::count(sentence.begin(), sentence.end(), ' '), 3) << reason;
    for (const char* technical : {"Exif.", "Iptc.", "Xmp.", "segment FF", "image/", "Exiv2 error"})
        EXPECT_EQ(sentence.find(technical), std::string::npos) << reason;
    for (std::size_t at = sentence.find("page "); at != std::string::npos;
         at = sentence.find("page ", at + 1))
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(sentence[at + 5]))) << reason;
}

// A warning that the rewrite met fewer times (exiftool 13 counts them).
inline bool FewerOfTheSameWarning(const std::string& before, const std::string& after)
{
    const auto [wasText, was] = testutil::SplitWarningCount(before);
    const auto [nowText, now] = testutil::SplitWarningCount(after);
    return wasText == nowText && now < was;
}

// Where things are in the file, which any rewrite moves, and the byte order
// of the EXIF block (its values are compared one by one); a warning about
// where a block lay that the rewrite leaves behind (a PNG's eXIf chunk after
// the image data) may go, never come.
inline bool IsLayout(const std::string& tag, const std::string& before, const std::string& after)
{
    return tag.find("Offset") != std::string::npos || tag.find("ImageStart") != std::string::npos ||
           testutil::IsPositionTag(tag) || tag == "File:ExifByteOrder" ||
           (tag == "ExifTool:Warning" && before.find("after PNG IDAT") != std::string::npos &&
            (after == "<none>" || FewerOfTheSameWarning(before, after)));
}

inline std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The corpus's image files, by name: the extensions the file list takes.
inline std::vector<std::string> CorpusImages()
{
    static const std::set<std::string> extensions = {".tif", ".tiff", ".jpg", ".jpeg", ".nef", ".crw",
                                                     ".cr2", ".mrw",  ".png", ".pef",  ".arw", ".sr2",
                                                     ".dng", ".jp2",  ".raf", ".orf",  ".psd"};
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(kCorpus))
        if (e.is_regular_file() && extensions.count(Lower(e.path().extension().string())))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// exiftool's tags of every corpus image, read once.
inline const std::map<std::string, Tags>& CorpusTags()
{
    static const std::map<std::string, Tags> tags = [] {
        std::vector<std::string> files;
        for (const std::string& name : CorpusImages())
            files.push_back((kCorpus / name).string());
        std::map<std::string, Tags> byName;
        for (auto& [path, fileTags] : testutil::ExiftoolTagsOf({files.begin(), files.end()}))
            byName[fs::path(path).filename().string()] = std::move(fileTags);
        return byName;
    }();
    return tags;
}

class CorpusFlowTest : public frametest::FrameFolderTest {
protected:
    void SetUp() override
    {
        if (!testutil::HasTool("exiftool"))
            GTEST_SKIP() << "exiftool is not installed";
        if (!fs::exists(kCorpus))
            GTEST_SKIP() << "no corpus";
        FrameFolderTest::SetUp();
    }
    void TearDown() override
    {
        FrameFolderTest::TearDown();
        edittest::CancelModalActions();
    }

    // A corpus file as the user's own photo in the photos folder, whatever
    // mode the corpus keeps its files in.
    bool CopyFromCorpus(const std::string& corpus, const std::string& name)
    {
        if (!fs::copy_file(kCorpus / corpus, Path(name)))
            return false;
        ::chmod(Path(name).c_str(), 0644);
        corpusOf[name] = corpus;
        return true;
    }

    // Copies every corpus image into the photos folder as prefix + its name.
    void CopyCorpus(const std::string& prefix)
    {
        for (const std::string& name : CorpusImages())
            ASSERT_TRUE(CopyFromCorpus(name, prefix + name)) << name;
    }

    // The listed files whose names begin with prefix, in row order.
    std::vector<std::string> Listed(const std::string& prefix) const
    {
        std::vector<std::string> names;
        CFileListModel* model = FileListOf(*frame)->GetModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            const std::string name = model->data(model->index(r, 0)).toString().toStdString();
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    // The outcome the log gives the file's last row (" ... OK." and the
    // like); empty when the log has none.
    std::string Outcome(const std::string& name) const
    {
        const std::string log = Log();
        const std::string path = Path(name) + " ... ";
        const std::size_t at = log.rfind(path);
        if (at == std::string::npos)
            return std::string();
        // The rest of the file's line.
        const std::size_t from = at + Path(name).size();
        const std::size_t end = log.find('\n', from);
        return log.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }

    // The files the library can rewrite; one it refuses is printed with its reason.
    std::vector<std::string> Writable(const std::vector<std::string>& names)
    {
        std::vector<std::string> writable;
        for (const std::string& name : names) {
            const CImiRef<CImiImage> image = frame->OpenImage(Path(name));
            const std::string probe = dirs.Dir().Sub("probe");
            const HRESULT hr = image ? image->WriteMetadata(probe) : E_FAIL;
            ::unlink(probe.c_str());
            if (Succeeded(hr))
                writable.push_back(name);
            else
                std::cout << "[ skipped  ] " << corpusOf[name] << ": not written by the library ("
                          << (image ? image->GetLastWriteProblem() : std::string("not opened")) << ")\n";
        }
        return writable;
    }

    // Waits for the batch that was started, and starts it again over the rows
    // not done yet when a file the write refused ended it (a pending edit
    // stays). Every file then has an outcome.
    void RunBatches(const std::vector<std::string>& names, BatchOperation operation = BATCH_OP_EDIT)
    {
        for (std::size_t round = 0; round <= names.size(); ++round) {
            WaitForBatch();
            std::vector<std::string> left;
            for (const std::string& name : names)
                if (Outcome(name).empty())
                    left.push_back(name);
            if (left.empty())
                return;
            Select(left);
            MainFrameTestAccess::StartBatch(*frame, operation);
        }
        ADD_FAILURE() << "the batches did not get through the files";
    }

    // Whether the library reads the file's metadata (a broken file is listed with its File tags only).
    bool Readable(const std::string& name) const
    {
        const CImiRef<CImiImage> image = CTagsRegistry::GetInstance()->OpenImage(Path(name));
        return image && Succeeded(image->ReadMetadata());
    }
    bool Has(const std::string& name, ImiTagId id)
    {
        const CImiRef<CImiImage> image = frame->OpenImage(Path(name));
        return image && image->GetMetadata() && image->GetMetadata()->GetValue(id);
    }

    std::map<std::string, std::string> corpusOf; // copy name -> corpus name
};

} // namespace corpusflow
