#include "imilib/imivarfactory_tag.h"

#include "imilib/tagsregistryserver.h"

namespace IMILib {

CImiRef<CImiVar> CreateVarForTag(ImiTagId id)
{
    if (!IsTagIdTagLevel(id))
        return {};
    const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    if (!server)
        return {};
    CImiRef<CTagsRegNode> node =
        server->FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id), GetTagIdTag(id)});
    const auto* tag = ImiDynamicCast<CTagsRegNodeTag>(node.Get());
    if (!tag)
        return {};
    return CreateVarForTagType(tag->GetType(), id, tag->GetMinCount());
}

} // namespace IMILib
