#pragma once

#include "core/providers/ai_pipeline/ai_repository.h"
#include "core/providers/ai_pipeline/cloud_functions_ai_repository.h"
#include "platform/state/state.h"

#include <memory>

namespace kelvo {

// The AI pipeline of the process, made at its first read (from then on it works the task
// queue) and kept for the life of the root scope.
//   runDetached(scope.read(aiRepositoryProvider)->handlePositiveButtonPress());
inline const auto aiRepositoryProvider = Provider<std::shared_ptr<AIRepository>>::keepAlive([](Ref &ref) {
    auto repository = std::make_shared<CloudFunctionsAIRepository>(ref);
    repository->start(ref);
    return std::static_pointer_cast<AIRepository>(repository);
});

} // namespace kelvo
