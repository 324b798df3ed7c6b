/*
 * Builds the session and task-queue halves on the holder's element; a saved section needs no work.
 */
#include "core/providers/ai_pipeline/cloud_functions_ai_repository.h"

namespace kelvo {

CloudFunctionsAIRepository::CloudFunctionsAIRepository(Ref &ref)
    : m_sessions(std::make_shared<AiSessionControl>(ref))
    , m_queue(std::make_shared<AiTaskQueue>(ref))
{
}

QCoro::Task<> CloudFunctionsAIRepository::onSectionSaved()
{
    co_return;
}

} // namespace kelvo
