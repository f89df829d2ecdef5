// The export template's text file: line 1 is "//" followed by the comment,
// every further line one tag path ("/Exif/Photo/FNumber"), in template order;
// each line ends with CR LF. The record itself, ExportTemplate, is in
// settingstypes.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QString>

namespace IMILib {
class CTagsRegistry;
}

// The longest template file read; a longer one is refused. A template of
// every tag the program knows takes a small part of it, and the ids of any
// file it admits still fit the settings.
constexpr qint64 kMaxExportTemplateFileSize = 1024 * 1024;

// Writes the comment and the paths of the ids' registry nodes (an id without a
// node has no line) through a temporary file that replaces the file only when
// it is complete. Line breaks inside the comment are written as CR LF. False
// when the file could not be written (an old file is then untouched).
bool SaveExportTemplateFile(const QString& path, const std::string& comment,
                            const std::vector<std::uint32_t>& ids, const IMILib::CTagsRegistry& registry);

struct ExportTemplateFileContent {
    std::string comment;              // the first line without its first two characters
    std::vector<std::uint32_t> ids;   // the ids of the lines that resolve, in file order
    std::vector<std::string> skipped; // lines that are no known tag path
};

// Reads a template file: the lines split at CR and LF, empty lines skipped;
// the first line without its first two characters is the comment, every
// further line is resolved through the registry (GetIdByPath) and skipped
// when it names no tag. A byte-order mark is passed over; text that is not
// valid UTF-8 is read as Windows-1252. False when the file cannot be read, is
// no regular file, is larger than the limit or holds a zero byte (no text).
bool LoadExportTemplateFile(const QString& path, const IMILib::CTagsRegistry& registry,
                            ExportTemplateFileContent& content);
