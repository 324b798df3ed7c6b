/*
 * Gives the AI pipeline's parts access to their holder's element through a weak reference. Every
 * reader passes through ref(), which throws once the element has been freed.
 */
#include "core/providers/ai_pipeline/ai_pipeline_scope.h"

#include "core/providers/note_preferences.h"
#include "core/providers/snackbar_provider.h"

#include <stdexcept>

namespace kelvo {

AiPipelineScope::AiPipelineScope(Ref &ref)
    : m_ref(ref.weak_from_this())
{
}

bool AiPipelineScope::alive() const
{
    const std::shared_ptr<Ref> ref = m_ref.lock();
    // Stricter than ref(): alive() also requires the element to be mounted, so ref() can still
    // succeed after alive() has turned false.
    return ref && ref->mounted();
}

Ref &AiPipelineScope::ref() const
{
    const std::shared_ptr<Ref> ref = m_ref.lock();
    if (!ref)
        throw std::logic_error("the AI pipeline's scope has ended");
    return *ref;
}

AiPipelinePorts AiPipelineScope::ports() const
{
    return ref().read(aiPipelinePortsProvider);
}

QString AiPipelineScope::region() const
{
    return locationRegion(ref().read(locationProvider));
}

void AiPipelineScope::showSnackBar(const QString &message, std::chrono::milliseconds duration) const
{
    ref().read(snackbarMessageProvider)->setMessage(message, duration);
}

} // namespace kelvo
