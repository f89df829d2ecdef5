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
// is not writable (an installed program). Until the user's own file exists,
// a file shipped with the program is read: beside it, else under the same
// name in its data folder (dataFolder, may be empty).
TagsFileLocation GetTagsFileLocation(const std::string& executablePath,
                                     const std::string& dataFolder = std::string());

} // namespace IMILib
