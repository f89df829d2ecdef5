// The builders that fill the application's tag registry from the constant tag
// tables. Each works on the registry server constructed last
// (CTagsRegistryServer::GetInstance) and adds one family under the root.
#pragma once

namespace IMILib {

void RegisterFileTags();
void RegisterExifTags();
void RegisterIptcTags();
void RegisterXmpTags();

} // namespace IMILib
