/*
 * Shows one AITask read-only: a header with its title and a close button, then a scrolling body
 * with the ID and times, an optional error box, an optional audio player, the transcript, the note
 * updates and a horizontal strip of screenshot thumbnails. Each thumbnail's click opens a
 * ScreenshotDialog with the matching entry of m_images. texts() gathers the visible text.
 * showTaskDetails opens the dialog over the parent's window and lets it delete itself on close.
 */
#include "desktop/features/tasks/task_detail_dialog.h"

#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/patient/note_section_label.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/tasks/audio_player_widget.h"
#include "desktop/features/tasks/task_colors.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/image_viewer.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// This is the height of every thumbnail, and of the strip without its scroll bar.
constexpr int kScreenshotHeight = 250;
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A line that starts with a bold lead ("Task ID: ") followed by a record's text, both shown as
// plain characters; the value wraps and can be selected.
class LeadLine : public QWidget
{
public:
    LeadLine(const QString &lead, const QString &value, int pixelSize, QWidget *parent)
        : QWidget(parent)
        , m_text(lead + value)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *leadLabel = new PlainLabel(lead, this);
        leadLabel->setTextStyle(pixelSize, 700);
        auto *valueLabel = new PlainLabel(value, this);
        valueLabel->setTextStyle(pixelSize);
        valueLabel->setWordWrap(true);
        valueLabel->setSelectable(true);
        // The lead is aligned to the top so it stays on the first line when the value wraps onto
        // several.
        row->addWidget(leadLabel, 0, Qt::AlignTop);
        row->addWidget(valueLabel, 1);
    }

    QString text() const { return m_text; }

private:
    QString m_text;
};

// The line is returned as a plain QWidget, and texts() recognises it again with dynamic_cast.
QWidget *leadLabel(const QString &lead, const QString &value, int pixelSize, QWidget *parent)
{
    return new LeadLine(lead, value, pixelSize, parent);
}

PlainLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(16, 700);
    return label;
}

PlainLabel *greyText(const QString &text, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(14);
    setTextColor(label, taskcolors::grey);
    return label;
}

// A box with a tint, an optional border and rounded corners around `content`.
class TintedBox final : public QWidget
{
public:
    TintedBox(QColor fill, QColor line, QWidget *parent)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_line(std::move(line))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_fill);
        // An invalid border colour means no pen, so the box draws its fill only.
        painter.setPen(m_line.isValid() ? QPen(m_line, 1) : QPen(Qt::NoPen));
        // The half-pixel inset puts the 1-pixel border on pixel centres inside the widget, so its
        // edges are not cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    QColor m_fill;
    QColor m_line;
};

// One screenshot of the strip: the image fitted into its height, with rounded corners.
class ScreenshotThumb final : public QAbstractButton
{
public:
    ScreenshotThumb(QImage image, QWidget *parent)
        : QAbstractButton(parent)
        , m_image(std::move(image))
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Screenshot"));
        // The image is fitted into 1000 × 250 with its proportions kept: 1920 × 1080 becomes 444 ×
        // 250, and 4000 × 500 becomes 1000 × 125. Undecodable bytes get a 250-pixel grey square
        // instead.
        const QSize fitted = m_image.isNull() ? QSize(kScreenshotHeight, kScreenshotHeight)
                                              : m_image.size().scaled(QSize(4 * kScreenshotHeight, kScreenshotHeight),
                                                                      Qt::KeepAspectRatio);
        setFixedSize(fitted);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        // The rounded clip applies to the image and the placeholder alike.
        painter.setClipPath(clip);
        if (m_image.isNull())
            painter.fillRect(rect(), withOpacity(taskcolors::grey, 0.2));
        else
            painter.drawImage(QRectF(rect()), m_image);
    }

private:
    QImage m_image;
};

} // namespace

// Renders a Firestore value as text recursively: strings unquoted, arrays and array unions as "[a,
// b]", maps as "{key: value}" in the map's iteration order. For example, a map with a = 1 and b =
// [true] gives "{a: 1, b: [true]}". Any other type shows its type name.
QString noteUpdateText(const firestore::Value &value)
{
    using Type = firestore::Value::Type;
    switch (value.type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Integer:
        return QString::number(value.toInteger());
    case Type::Double:
        // QString::number uses six significant digits here, so 3.14159265 shows as 3.14159.
        return QString::number(value.toDouble());
    case Type::String:
        return value.toString();
    case Type::Array:
    case Type::ArrayUnion: {
        QStringList items;
        for (const firestore::Value &item : value.toArray())
            items << noteUpdateText(item);
        return QStringLiteral("[") + items.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    case Type::Map: {
        QStringList entries;
        const firestore::Map &map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries << it.key() + QStringLiteral(": ") + noteUpdateText(it.value());
        return QStringLiteral("{") + entries.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    default:
        return value.typeName();
    }
}

TaskDetailDialog::TaskDetailDialog(const AITask &task, QWidget *parent)
    : QDialog(parent)
    , m_task(task)
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("taskDetailDialog"));
    setWindowTitle(QStringLiteral("Task Details"));
    setProperty(themekind::property, themekind::screen);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    // The close icon and the note-update colours take the theme as it is at construction.
    const ColorScheme &colors = activeTheme().colors;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *title = new PlainLabel(QStringLiteral("Task Details: ") + task.patientName(), this);
    title->setObjectName(QStringLiteral("taskDetailTitle"));
    title->setTextStyle(20, 700);
    title->setElideMode(Qt::ElideRight);
    // The Ignored horizontal policy lets a long patient name shrink and elide instead of widening
    // the dialog.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title, 1);
    m_close->setObjectName(QStringLiteral("closeDetails"));
    m_close->setAutoRaise(true);
    m_close->setIcon(materialicon::icon(QStringLiteral("close"), colors.onSurfaceVariant));
    m_close->setIconSize(QSize(24, 24));
    m_close->setFixedSize(40, 40);
    m_close->setToolTip(QStringLiteral("Close"));
    connect(m_close, &QToolButton::clicked, this, &QDialog::close);
    header->addWidget(m_close);
    layout->addLayout(header);
    auto *divider = new QWidget(this);
    divider->setProperty(themekind::property, themekind::divider);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Because the body is resized to the viewport's width, wrapped labels reflow, and horizontal
    // scrolling is turned off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("taskDetailBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 8, 8);
    column->setSpacing(0);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    column->addWidget(leadLabel(QStringLiteral("Task ID: "), task.id(), 12, body));
    column->addWidget(leadLabel(QStringLiteral("Created: "), task.createdAt().toQDateTime().toString(kDateFormat), 12, body));
    if (task.completedAt())
        column->addWidget(
            leadLabel(QStringLiteral("Completed: "), task.completedAt()->toQDateTime().toString(kDateFormat), 12, body));

    if (task.errorMessage()) {
        column->addSpacing(16);
        m_errorBox = new TintedBox(withOpacity(taskcolors::red, 0.10), withOpacity(taskcolors::red, 0.3), body);
        m_errorBox->setObjectName(QStringLiteral("taskErrorBox"));
        auto *box = new QVBoxLayout(m_errorBox);
        box->setContentsMargins(12, 12, 12, 12);
        box->setSpacing(8);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        auto *icon = new IconView(QStringLiteral("error_outline"), 20, m_errorBox);
        icon->setColor(taskcolors::red);
        titleRow->addWidget(icon);
        auto *errorTitle = new PlainLabel(QStringLiteral("Task Error"), m_errorBox);
        errorTitle->setTextStyle(14, 700);
        setTextColor(errorTitle, taskcolors::red);
        titleRow->addWidget(errorTitle, 1);
        box->addLayout(titleRow);
        auto *message = new PlainLabel(*task.errorMessage(), m_errorBox);
        message->setTextStyle(13);
        message->setWordWrap(true);
        message->setSelectable(true);
        setTextColor(message, taskcolors::red);
        box->addWidget(message);
        column->addWidget(m_errorBox);
    }
    column->addSpacing(24);

    // An empty path counts as none, so no player is made for it.
    if (task.audioPath() && !task.audioPath()->isEmpty()) {
        m_audio = new AudioPlayerWidget(*task.audioPath(), body);
        column->addWidget(m_audio);
        column->addSpacing(24);
    }

    column->addWidget(heading(QStringLiteral("Transcript"), body));
    column->addSpacing(8);
    auto *transcriptBox = new TintedBox(withOpacity(taskcolors::grey, 0.10), QColor(), body);
    transcriptBox->setObjectName(QStringLiteral("transcriptBox"));
    auto *transcriptLayout = new QVBoxLayout(transcriptBox);
    transcriptLayout->setContentsMargins(12, 12, 12, 12);
    // The fallback text appears only when there is no transcript at all; an empty transcript shows
    // as empty.
    m_transcript = new PlainLabel(task.transcript().value_or(QStringLiteral("No transcript available.")), transcriptBox);
    m_transcript->setObjectName(QStringLiteral("transcript"));
    m_transcript->setTextStyle(14);
    m_transcript->setWordWrap(true);
    m_transcript->setSelectable(true);
    transcriptLayout->addWidget(m_transcript);
    column->addWidget(transcriptBox);
    column->addSpacing(24);

    column->addWidget(heading(QStringLiteral("Note Updates"), body));
    column->addSpacing(8);
    if (task.noteUpdates() && !task.noteUpdates()->isEmpty()) {
        const firestore::Map &updates = *task.noteUpdates();
        for (auto it = updates.cbegin(); it != updates.cend(); ++it) {
            // Keys are formatted with formatDbString for the lead, and values are rendered by
            // noteUpdateText.
            QWidget *line = leadLabel(formatDbString(it.key()) + QStringLiteral(": "), noteUpdateText(it.value()), 14, body);
            line->setObjectName(QStringLiteral("noteUpdate"));
            // Both labels of the line, the lead and the value, take the secondary colour.
            for (PlainLabel *part : line->findChildren<PlainLabel *>())
                setTextColor(part, colors.secondary);
            column->addWidget(line);
            column->addSpacing(4);
        }
    } else {
        column->addWidget(greyText(QStringLiteral("No note updates made."), body));
    }
    column->addSpacing(24);

    column->addWidget(heading(QStringLiteral("Screenshots"), body));
    column->addSpacing(8);
    if (task.screenshots() && !task.screenshots()->isEmpty()) {
        auto *strip = new QScrollArea(body);
        strip->setObjectName(QStringLiteral("screenshotStrip"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setWidgetResizable(true);
        // The strip's height adds the horizontal scroll bar's hint, so the bar does not cover the
        // thumbnails.
        strip->setFixedHeight(kScreenshotHeight + strip->horizontalScrollBar()->sizeHint().height());
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(12);
        for (const QByteArray &bytes : *task.screenshots()) {
            // Bytes that fail to decode still add an entry, so each thumbnail's index matches its
            // image in m_images.
            const QImage image = QImage::fromData(bytes);
            const int index = int(m_images.size());
            m_images << image;
            auto *thumb = new ScreenshotThumb(image, row);
            // The index is captured by value, so each thumbnail opens its own image.
            connect(thumb, &QAbstractButton::clicked, this, [this, index] { openScreenshot(index); });
            m_screenshots << thumb;
            rowLayout->addWidget(thumb, 0, Qt::AlignTop);
        }
        // The stretch keeps the thumbnails to the left when they do not fill the width.
        rowLayout->addStretch();
        strip->setWidget(row);
        column->addWidget(strip);
    } else {
        column->addWidget(greyText(QStringLiteral("No screenshots sent."), body));
    }
    column->addStretch();

    // The starting size is the maximum, kept 48 pixels smaller than the screen's available area in
    // each direction. Without a parent, the primary screen is used.
    QSize size(kMaxWidth, kMaxHeight);
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() - QSize(48, 48));
    resize(size);
    setMaximumSize(kMaxWidth, kMaxHeight);
}

QStringList TaskDetailDialog::texts() const
{
    QStringList texts;
    for (QWidget *widget : findChildren<QWidget *>()) {
        // Widgets hidden inside the dialog are skipped.
        if (!widget->isVisibleTo(this))
            continue;
        // A LeadLine counts once through its combined text, and the parentWidget check skips its
        // two inner labels.
        if (auto *line = dynamic_cast<LeadLine *>(widget))
            texts << line->text();
        else if (auto *label = qobject_cast<QLabel *>(widget); label && !dynamic_cast<LeadLine *>(label->parentWidget()))
            texts << label->text();
    }
    return texts;
}

QDialog *TaskDetailDialog::openScreenshot(int index)
{
    // An index outside the images opens nothing and returns nullptr.
    if (index < 0 || index >= m_images.size())
        return nullptr;
    auto *dialog = new ScreenshotDialog(m_images.at(index), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    // show() returns at once, and the dialog deletes itself when closed.
    dialog->show();
    return dialog;
}

ScreenshotDialog::ScreenshotDialog(const QImage &image, QWidget *over)
    : QDialog(over, Qt::Dialog | Qt::FramelessWindowHint)
    , m_viewer(new ImageViewer(this))
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("screenshotDialog"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // The near-black window colour fills the space around the image.
    palette.setColor(QPalette::Window, QColor(0x12, 0x12, 0x12));
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewer);
    m_viewer->setImage(image);

    m_close->setObjectName(QStringLiteral("closeScreenshot"));
    m_close->setIcon(materialicon::icon(QStringLiteral("close"), Qt::white));
    m_close->setIconSize(QSize(24, 24));
    m_close->setFixedSize(40, 40);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; background: rgba(0, 0, 0, 138); }"
                                          "QToolButton:hover { background: rgba(0, 0, 0, 190); }"));
    connect(m_close, &QToolButton::clicked, this, &QDialog::close);
    // The close button is not in the layout; it floats over the viewer and is raised above it.
    m_close->raise();

    const QWidget *top = over ? over->window() : nullptr;
    // The dialog covers the top window, inset by 10 pixels on each side, and falls back to 800 ×
    // 600 without one.
    if (top)
        setGeometry(top->geometry().adjusted(10, 10, -10, -10));
    else
        resize(800, 600);
}

void ScreenshotDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // On every resize, the close button is pinned 10 pixels in from the top-right corner and
    // raised again above the viewer.
    m_close->move(width() - 10 - m_close->width(), 10);
    m_close->raise();
}

TaskDetailDialog *showTaskDetails(const AITask &task, QWidget *parent)
{
    // The dialog is parented to the window rather than `parent`, shown modal without waiting, and
    // deleted on close.
    auto *dialog = new TaskDetailDialog(task, parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
    return dialog;
}

} // namespace kelvo
