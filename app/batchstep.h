// One file of a batch: the file opened, the operation applied, the new file
// written and put in the file's place, and the row given the file's values as
// they are then. A step is made for one row, run once, and then tells its
// outcome; the frame only finds the row, runs the step and shows what came of
// it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/batchoperation.h"
#include "app/editing/metadataexchange.h"
#include "app/settingstypes.h"
#include "imilib/imiimage.h"
#include "imilib/imimetadata.h"
#include "imilib/imiref.h"

class QWidget;
struct FileListItem;
namespace IMILib {
class CImiStreamFileIo;
class CTagsRegistry;
} // namespace IMILib
namespace Platform {
class IDbDatabase;
}

// What the steps of one batch share: the import the frame's commands
// prepared, what the steps learn of it, and what they leave for the batch's
// report.
struct BatchShared {
    std::string importPath;                           // the file chosen by an import
    std::vector<std::string> importTags;              // Excel and text import: tag paths
    std::vector<std::string> importValues;            // and their values
    IMILib::HRESULT importTextRead = IMILib::S_FALSE; // the text import file; S_FALSE: not read yet
    std::vector<IMILib::ImiXmlProperty> importXml;    // XML import: the file's properties
    IMILib::HRESULT importXmlRead = IMILib::S_FALSE;  // the XML import file; S_FALSE: not read yet
    ImportRefusals failedTags;                        // import: tags whose values were refused

    // What the rows of the batch came to.
    int failed = 0;         // rows that failed, the batch going on or not
    int unchanged = 0;      // rows whose file needed no change and was left as it is
    int written = 0;        // rows whose file was rewritten
    std::string problem;    // why the row that failed last did, where its code's text does not say it
    std::string failedPath; // the file a failure of a file code is about, which the report names
    std::string kept;       // where another program's file met by a replacement was kept

    // A new batch: no refused tags, no tally, the text import file to be read anew.
    void BeginBatch();
    // The text import of one image: the file at path is read and cut into
    // pairs by the batch's first image, and the pairs are set in the image's
    // metadata. S_FALSE when they change nothing; APP_E_FILE_OPEN_FAILED for
    // every image when the file cannot be read.
    IMILib::HRESULT ApplyTextImport(const IMILib::CTagsRegistry& registry, const std::string& path,
                                    IMILib::CImiImage& image);
};

// The rows of the Excel and text exports and the text import, as the program
// that runs the steps writes and reads them. A family is 1 (File), 2 (EXIF) or
// 3 (IPTC); the template rows are those of the program's export template.
class IBatchExchange {
public:
    // Each adds to leftOut the tags whose values the file's form cannot hold.
    virtual void WriteExcelRows(Platform::IDbDatabase& database, const IMILib::CImiMetadata& metadata,
                                std::uint16_t family, ExportLeftOut& leftOut) = 0;
    virtual void WriteExcelTemplateRows(Platform::IDbDatabase& database, const IMILib::CImiMetadata* metadata,
                                        ExportLeftOut& leftOut) = 0;
    // 0, or the code of the first line that could not be written.
    virtual IMILib::HRESULT WriteCsvRows(IMILib::CImiStreamFileIo& file, const IMILib::CImiMetadata& metadata,
                                         std::uint16_t family, ExportLeftOut& leftOut) = 0;
    virtual IMILib::HRESULT WriteCsvTemplateRows(IMILib::CImiStreamFileIo& file,
                                                 const IMILib::CImiMetadata* metadata,
                                                 ExportLeftOut& leftOut) = 0;
    // BatchShared::ApplyTextImport for the batch the program runs.
    virtual IMILib::HRESULT ImportCsv(const std::string& path, IMILib::CImiImage& image) = 0;

protected:
    ~IBatchExchange() = default;
};

class CBatchStep {
public:
    // What a step reads of the program, the same for every step of a batch.
    struct Setup {
        IMILib::CTagsRegistry& registry;
        const IMILib::CImiMetadata& edit; // the pending edit (BATCH_OP_EDIT)
        const AppOptions& options;
        const ExportTemplate& exportTemplate;
        const std::vector<FileListColumn>& columns; // the values a row shows
        // Reads a file as the list reads the files it adds.
        std::function<IMILib::CImiRef<IMILib::CImiImage>(const std::string& path)> openImage;
        // The same for a file whose bytes were read and parsed on another thread.
        std::function<IMILib::CImiRef<IMILib::CImiImage>(std::unique_ptr<IMILib::CImiParsedFile> parsed)>
            openParsed;
        IBatchExchange& exchange; // the export rows and the text import
        QWidget* owner;           // of the step's message box
    };

    CBatchStep(const Setup& setup, BatchShared& batch, BatchOperation operation, std::string path);
    CBatchStep(const CBatchStep&) = delete;
    CBatchStep& operator=(const CBatchStep&) = delete;

    // Runs the step on the row's file and answers the row's result: negative
    // ends the batch. A file that cannot be read fails with its reason while
    // the batch goes on; the row then keeps its values.
    IMILib::HRESULT Run(FileListItem& record);

    // The step went through to the row: one that ended early (an export or
    // import file that could not be made or read) leaves the row as it was.
    bool IsRowDone() const { return m_rowDone; }
    // " ... OK.", " ... Fail." with its reason, or the unchanged file's text.
    std::string GetOutcomeText() const;

private:
    IMILib::HRESULT Open(IMILib::CImiRef<IMILib::CImiImage>& image);
    IMILib::HRESULT Apply(IMILib::CImiImage& image, bool& done);
    // One for each operation; done: false when the row is to stay as it was.
    IMILib::HRESULT ApplyEdit(IMILib::CImiImage& image);
    IMILib::HRESULT ApplyClear(IMILib::CImiImage& image);
    IMILib::HRESULT ApplyExportXml(IMILib::CImiImage& image, bool& done);
    IMILib::HRESULT ApplyImportXml(IMILib::CImiImage& image);
    IMILib::HRESULT ApplyExportExcel(IMILib::CImiImage& image, bool& done);
    IMILib::HRESULT ApplyImportExcel(IMILib::CImiImage& image);
    IMILib::HRESULT ApplyExportText(IMILib::CImiImage& image, bool& done);
    IMILib::HRESULT ApplyImportText(IMILib::CImiImage& image, bool& done);
    IMILib::HRESULT ApplyCopy(IMILib::CImiImage& image);
    // The row's file work is handed to a thread of its own twice (imifilework.h):
    // Open reads the file and learns what the operation needs of the file
    // system (Identify); WriteFile makes the new file, has it written, puts it
    // in the file's place and reads the file back. An export writes its file
    // in the second instead.
    void Identify(bool readXmlImport, IMILib::HRESULT& xmlRead, std::vector<IMILib::ImiXmlProperty>& xml,
                  IMILib::ImiXmlRefusal& xmlRefusal, const std::atomic<bool>* stop);
    // Takes what the write needs of the image; the rest is WriteFile's.
    IMILib::HRESULT Write(IMILib::CImiImage& image);
    IMILib::HRESULT WriteFile(std::string& kept, std::unique_ptr<IMILib::CImiParsedFile>& readBack);
    void RefreshRow(FileListItem& record, std::unique_ptr<IMILib::CImiParsedFile> parsed) const;
    void Finish(IMILib::HRESULT result);

    // The per-file exports; their failures make the import path the file
    // they could not write.
    IMILib::HRESULT ExportExcelFile(const IMILib::CImiMetadata* metadata);
    // An existing export file we may not replace, as Identify found it:
    // refused with its reason, or APP_E_FILE_HAS_LINKS; S_OK when it may be
    // replaced or is not there.
    IMILib::HRESULT CheckExportFile(const std::string& exportPath, IMILib::HRESULT refused);
    IMILib::HRESULT ExportTextFile(const IMILib::CImiMetadata* metadata);
    IMILib::HRESULT ImportXml(IMILib::CImiImage& image);
    // An export file that could not be made: the report names it, the row
    // says why; tell: the report's message does not say why by itself.
    IMILib::HRESULT ExportFailed(const std::string& exportPath, IMILib::HRESULT result,
                                 const std::string& why, bool tell = true);
    // Why the row failed, for the row and, unless it would only repeat the
    // code's own text, for the report's line.
    void TellReason(const std::string& why, IMILib::HRESULT result);

    const Setup& m_setup;
    BatchShared& m_batch;
    const BatchOperation m_operation;
    const std::string m_path;

    std::string m_imagePath;                  // the path the image was opened under
    std::string m_target;                     // the file rewritten: a link's target
    IMILib::ImiFileIdentity m_original;       // the file as it was read: only that one is replaced
    IMILib::HRESULT m_checked = IMILib::S_OK; // whether the file may be rewritten
    std::string m_refusal;                    // and why not
    // An export's file as Identify found it.
    struct ExportFile {
        std::string target;                     // the file replaced: a link's target
        bool exists = false;                    // there is one
        bool regular = false;                   // and it is a regular file
        bool folder = false;                    // or a folder
        bool link = false;                      // or a link not followed
        IMILib::HRESULT checked = IMILib::S_OK; // CheckExportFile's answer
        std::string why;
        IMILib::HRESULT opened = IMILib::S_OK; // the text export's new file
        std::string openWhy;
    } m_export;
    IMILib::CImiStreamFileIo m_exportFile; // the text export's new file
    IMILib::ImiRewriteRequest m_request;   // the write, as plain data
    bool m_writeWanted = false;            // the image is to be written
    IMILib::CImiStreamFileIo m_newFile;    // the new file, until it takes the target's place
    bool m_written = false;                // the new file is complete
    bool m_unchanged = false;              // the operation found nothing to change
    bool m_rowDone = false;
    IMILib::HRESULT m_result = IMILib::S_OK; // the row's outcome
    std::string m_reason;                    // why it failed, in words
    ExportLeftOut m_leftOut;                 // tags an export's file could not hold
    int m_leftOutWhy = 0;                    // and why: the string's id
};
