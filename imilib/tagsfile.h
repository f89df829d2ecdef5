// Where the tag-description file lives. Reading and writing it are members of
// the registry server (CTagsRegistryServer::LoadTagsFile and SaveTagsFile).
#pragma once

#include <string>

namespace IMILib {

struct TagsFileLocation {
    std::string loadPath; // the file to read at start-up
    std::string savePath; // the file to write when the program closes
};

// The file beside the executable (its path + ".tags") while the executable's
// folder is writable; the same name in the user's data folder
// (GenericDataLocation/Vantorne/Orvella/) once that exists or when the folder
// is not writable (an installed program). A file shipped beside an installed
// program is still read until the user's own file exists.
TagsFileLocation GetTagsFileLocation(const std::string& executablePath);

} // namespace IMILib
