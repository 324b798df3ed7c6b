#pragma once

#include "core/providers/ai_pipeline/ai_pipeline_ports.h"
#include "platform/state/state.h"

#include <QString>

#include <chrono>
#include <memory>

namespace kelvo {

// What the session control and the task queue of the AI pipeline share: the element of the
// pipeline's holder, through which they read the other holders (flags, selection, settings,
// snackbar, navigation) and the ports.
class AiPipelineScope
{
public:
    explicit AiPipelineScope(Ref &ref);

    // False once the pipeline's holder has been disposed (the root scope is ending).
    bool alive() const;
    // The holder's element; throws std::logic_error once the scope has ended.
    Ref &ref() const;
    AiPipelinePorts ports() const;
    // The practice location's region text ("us", "eu", ...).
    QString region() const;
    void showSnackBar(const QString &message, std::chrono::milliseconds duration = std::chrono::seconds(3)) const;

private:
    std::weak_ptr<Ref> m_ref;
};

} // namespace kelvo
