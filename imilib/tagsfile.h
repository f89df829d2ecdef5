// Where the tag-description file lives. Reading and writing it are members of
// the registry server (CTagsRegistryServer::LoadTagsFile and SaveTagsFile).
#pragma once

#include <string>

namespace IMILib {

struct TagsFileLocation {
    std::string loadPath; // the file to read at start-up
    std::string savePath; // the file to write when the program closes
};

// The user's own file is GenericDataLocation/Vantorne/Orvella/ with the
// executable's name + ".tags": the only file ever written, so that nothing
// lands in the program's folder or the install tree. Until it exists, the file
// shipped with the program is read: from its data folder (dataFolder, may be
// empty), else beside the executable (a build tree, or a file an earlier
// version left there). Both paths are empty when there is no user data folder.
TagsFileLocation GetTagsFileLocation(const std::string& executablePath,
                                     const std::string& dataFolder = std::string());

} // namespace IMILib
