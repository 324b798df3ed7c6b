#pragma once

#include "core/theme/color_scheme.h"
#include "desktop/binding/widget_ref.h"

#include <QPointer>
#include <QWidget>

namespace kelvo {

class IconView;
class RecordingVisualizer;

// The common part of the recording avatars: a RecordingVisualizer filling the widget while the
// AI session records (`aiIsRecordingProvider`), else an icon in its middle. The visualizer is
// made when the recording starts, so each recording starts grey, and it goes when it stops.
class VisualizerWhileRecording : public QWidget
{
    Q_OBJECT

public:
    // The visualizer while recording, else nullptr.
    RecordingVisualizer *visualizer() const;
    IconView *icon() const { return m_icon; }

protected:
    VisualizerWhileRecording(const QString &iconName, int iconSize, QColor ColorScheme::*iconColor, QWidget *parent);

    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void place();

    IconView *m_icon;
    QPointer<RecordingVisualizer> m_visualizer;
    WidgetRef m_ref;
};

} // namespace kelvo
