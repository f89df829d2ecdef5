/*
 * Looks up the id in the registry singleton and passes that tag's type code and minimum count to
 * CreateVarForTagType. A missing registry or an unknown tag gives an empty reference.
 */
#include "imilib/imivarfactory_tag.h"

#include "imilib/tagsregistryserver.h"

namespace IMILib {

CImiRef<CImiVar> CreateVarForTag(ImiTagId id)
{
    const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    const CImiRef<CTagsRegNodeTag> tag = server ? server->FindTag(id) : CImiRef<CTagsRegNodeTag>();
    if (!tag)
        return {};
    return CreateVarForTagType(tag->GetType(), id, tag->GetMinCount());
}

} // namespace IMILib
