/*
 * Visits interpreted shaders and, for those whose data comes from an ini shader factory, switches
 * the factory to persistent file caching and preloads its cache.
 */
#include <zuopt/zuInternalizeShader.h>

#include <zusg/zuIniShaderFactory.h>
#include <zusg/zuShader2.h>
#include <zusg/zuShaderData.h>

namespace Qel::Opt {

using Qel::Sg::zuIniShaderFactory;
using Qel::Sg::zuInterpretedShader;
using Qel::Sg::zuInterpretedShaderData;
using Qel::Sg::zuShaderFactory;

zuMetaObject* zuInternalizeShader::getVisitedObjectMeta() { return zuInterpretedShader::getClassMetaSafe(); }

void zuInternalizeShader::visitor(zuObject* object)
{
    auto* shader = zuInterpretedShader::dynamicCast(object);
    // Each cast passes null on to the next, so one test of factory covers every mismatch.
    auto* data = shader ? zuInterpretedShaderData::dynamicCast(shader->getShaderData()) : nullptr;
    auto* factory = data ? zuIniShaderFactory::dynamicCast(data->getFactory()) : nullptr;
    if (!factory) return;
    factory->setFileCachingMode(zuShaderFactory::PERSISTENT_CACHE);
    factory->preloadFileCache();
}

ZU_CLASS(zuInternalizeShader, zuOptVisitObject, ZU_CONCRETE)

} // namespace Qel::Opt
