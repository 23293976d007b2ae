#include "Platform.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <fenv.h>
#include <langinfo.h>
#include <locale.h>
#include <algorithm>
#include <cfenv>

#include "core/field_text.h"
#include "ui/common/AppRules.h"

namespace platform {

namespace {

Application* theApplication = nullptr;

const char* const kHintProperty = "zrvHint";
const char* const kShowHintProperty = "zrvShowHint";

constexpr int kToolTipDelayMs = 500;
constexpr int kToolTipShowMs = 2500;

// Drawn like the style's own tooltips, but shown and hidden by us alone.
class TipLabel : public QLabel {
public:
    TipLabel() : QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget) {
        setObjectName(QStringLiteral("zrvToolTip"));
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
        setIndent(1);
        setTextFormat(Qt::PlainText);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QStylePainter painter(this);
        QStyleOptionFrame option;
        option.initFrom(this);
        painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
        painter.end();
        QLabel::paintEvent(event);
    }
};

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent)
        : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

private:
    int height_;
};

// The error report. Ctrl+C copies caption, text and buttons, which Qt only does on Windows.
class ReportBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QStringList buttonTexts;
            for (const QAbstractButton* button : buttons()) buttonTexts << button->text();
            QApplication::clipboard()->setText(
                ReportClipboardText(windowTitle(), text(), buttonTexts));
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

}  // namespace

QString TitleFromExecutable(const QString& path) {
    const auto lower = [](const std::u16string& text) {
        return QString::fromStdU16String(text).toLower().toStdU16String();
    };
    return QString::fromStdU16String(ui::TitleFromPath(path.toStdU16String(), u"/", lower));
}

QString UserDecimalPoint() {
    // Read afresh each time, so that a changed environment is seen on the next locale change.
    locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
    if (numeric == locale_t{})
        return {};
    const QByteArray radix(nl_langinfo_l(RADIXCHAR, numeric));
    freelocale(numeric);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString point = utf8(radix);
    return utf8.hasError() ? QString() : point;
}

QString ReportClipboardText(const QString& caption, const QString& text,
                            const QStringList& buttons) {
    const QString line = QStringLiteral("---------------------------\n");
    QString buttonLine;
    for (QString button : buttons)
        buttonLine += button.remove(QLatin1Char('&')) + QStringLiteral("   ");
    return line + caption + QLatin1Char('\n') + line + text + QLatin1Char('\n') + line +
           buttonLine + QLatin1Char('\n') + line;
}

void SetHint(QWidget* widget, const QString& hint) {
    widget->setProperty(kHintProperty, hint);
}

QString Hint(const QWidget* widget) {
    return widget->property(kHintProperty).toString();
}

void SetShowHint(QWidget* widget, bool show) {
    widget->setProperty(kShowHintProperty, show);
}

bool ShowHint(const QWidget* widget) {
    return widget->property(kShowHintProperty).toBool();
}

void MakeTopmost(QWidget* window) {
    const Qt::WindowFlags flags = window->windowFlags() | Qt::WindowStaysOnTopHint;
    if (window->isVisible() && window->windowHandle() != nullptr) {
        // Changing the flags of a shown widget would hide it; the native window takes the
        // new state in place.
        window->overrideWindowFlags(flags);
        window->windowHandle()->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

ComboBox::ComboBox(int itemHeight, QWidget* parent) : QComboBox(parent), itemHeight_(itemHeight) {
    setEditable(false);
}

void ComboBox::showPopup() {
    if (!viewReady_) {
        setItemDelegate(new FixedHeightDelegate(itemHeight_, this));
        viewReady_ = true;
    }
    QComboBox::showPopup();
}

StatusBar::StatusBar(int panelCount, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int i = 0; i < panelCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("panel%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        // A sunken panel with the text set in from its edge, as desktop status bars draw them.
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);
        addWidget(label, i == panelCount - 1 ? 1 : 0);
    }
}

int StatusBar::panelCount() const {
    return static_cast<int>(findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size());
}

QLabel* StatusBar::panel(int index) const {
    return findChild<QLabel*>(QStringLiteral("panel%1").arg(index), Qt::FindDirectChildrenOnly);
}

QString StatusBar::panelText(int index) const {
    const QLabel* label = panel(index);
    return label != nullptr ? label->text() : QString();
}

void StatusBar::setPanelText(int index, const QString& text) {
    if (QLabel* label = panel(index))
        label->setText(text);
}

// The tooltip of the widget under the pointer: shown after it has rested for the delay, hidden
// after the display time, on leaving, on a key or mouse button, or on (de)activation, and not
// shown again until the pointer has left that widget.
class ToolTips : public QObject {
public:
    ToolTips() {
        show_.setSingleShot(true);
        show_.setInterval(kToolTipDelayMs);
        hide_.setSingleShot(true);
        hide_.setInterval(kToolTipShowMs);
        connect(&show_, &QTimer::timeout, this, [this] { App()->Invoke([this] { showNow(); }); });
        connect(&hide_, &QTimer::timeout, this, [this] { hideNow(); });
    }

    const QWidget* label() const { return &label_; }

    // The widget under the pointer whose tooltip is wanted, or null.
    void track(QWidget* target, QPoint pointer) {
        if (target != target_) {
            hideNow();
            show_.stop();
            target_ = target;
            spent_ = false;
            pointer_ = pointer;
            if (target != nullptr)
                show_.start();
        } else if (target != nullptr && !spent_ && pointer != pointer_) {
            pointer_ = pointer;
            show_.start();
        }
    }

    void cancel() {
        show_.stop();
        hideNow();
        if (target_ != nullptr)
            spent_ = true;
    }

private:
    void showNow() {
        if (target_ == nullptr || spent_ ||
            QGuiApplication::applicationState() != Qt::ApplicationActive)
            return;
        spent_ = true;
        label_.setText(Hint(target_));
        label_.adjustSize();
        QPoint at = QCursor::pos() + QPoint(2, 16);
        if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
            const QRect area = screen->geometry();
            at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - label_.width())));
            if (at.y() + label_.height() > area.bottom() + 1)
                at.setY(QCursor::pos().y() - 4 - label_.height());
        }
        label_.move(at);
        label_.show();
        label_.raise();
        hide_.start();
    }

    void hideNow() {
        hide_.stop();
        label_.hide();
    }

    TipLabel label_;
    QPointer<QWidget> target_;
    QPoint pointer_;
    bool spent_ = false;
    QTimer show_;
    QTimer hide_;
};

// Watches every event for what the tooltips, hints and decimal separator depend on.
class Application::Filter : public QObject {
public:
    explicit Filter(Application& app) : app_(app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ToolTip:
                return true;  // our layer shows the tooltips
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::ApplicationStateChange:
                app_.tips_->cancel();
                break;
            case QEvent::LocaleChange:
                if (watched == QCoreApplication::instance())
                    app_.Invoke([this] { app_.readDecimalSeparator(); });
                break;
            default:
                break;
        }
        return false;
    }

private:
    Application& app_;
};

Application* App() {
    return theApplication;
}

Application::Application(int& argc, char** argv) : qt_(std::make_unique<QApplication>(argc, argv)) {
    theApplication = this;
    title_ = TitleFromExecutable(QCoreApplication::applicationFilePath());
    // The name is the window class on X11 and must be set before the first window exists.
    QCoreApplication::setApplicationName(title_);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZRV_VERSION));
}

Application::~Application() {
    if (mainForm_ != nullptr)
        destroyMain_(mainForm_);
    mainForm_ = nullptr;
    if (filter_)
        qt_->removeEventFilter(filter_.get());
    filter_.reset();
    tips_.reset();
    qt_.reset();
    theApplication = nullptr;
}

void Application::Initialize() {
    // The core detects its failures by explicit checks; no trap may fire behind its back.
    std::fesetround(FE_TONEAREST);
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);

    readDecimalSeparator();

    // Read as PNG outright: guessing the format would load every image plugin at start-up.
    QIcon icon;
    const QFileInfoList pngs =
        QDir(QStringLiteral(":/icons")).entryInfoList({QStringLiteral("*.png")}, QDir::Files);
    for (const QFileInfo& png : pngs) {
        QImageReader reader(png.filePath(), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QApplication::setWindowIcon(icon);
    // Ties the windows to the installed desktop entry, zrv.desktop.
    QGuiApplication::setDesktopFileName(title_);

    tips_ = std::make_unique<ToolTips>();
    filter_ = std::make_unique<Filter>(*this);
    qt_->installEventFilter(filter_.get());
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     qt_.get(), [this] { Invoke([this] { Idle(); }); });
}

void Application::adopt(QWidget* form, void (*destroy)(QWidget*)) {
    if (mainForm_ == nullptr) {
        mainForm_ = form;
        destroyMain_ = destroy;
        // The taskbar entry of an iconified window shows the title, not the caption.
        form->setWindowIconText(title_);
    }
}

int Application::Run() {
    if (mainForm_ != nullptr)
        mainForm_->show();
    return QApplication::exec();
}

void Application::SetOnHint(std::function<void()> handler) {
    onHint_ = std::move(handler);
}

void Application::Invoke(const std::function<void()>& handler) {
    ui::CallGuarded(handler, [this](const std::exception& error) { ShowException(error); });
}

void Application::ShowException(const std::exception& error) {
    if (tips_)
        tips_->cancel();
    QWidget* owner = mainForm_ != nullptr && mainForm_->isVisible() ? mainForm_ : nullptr;
    ReportBox box(owner);
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(title_);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(ui::ReportText(error.what())));
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    // Transient for the topmost main window and topmost itself, so never hidden behind it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

void Application::Idle() {
    const QPoint pointer = QCursor::pos();
    QWidget* under = QApplication::widgetAt(pointer);
    if (under != nullptr && tips_ && under->window() == tips_->label())
        return;  // resting on our own tooltip changes nothing
    QWidget* owner = under;
    while (owner != nullptr && Hint(owner).isEmpty()) owner = owner->parentWidget();
    const QString hint = owner != nullptr ? Hint(owner) : QString();
    if (tips_)
        tips_->track(owner != nullptr && ShowHint(owner) ? owner : nullptr, pointer);
    if (hint != hint_) {
        hint_ = hint;
        if (onHint_)
            Invoke(onHint_);
    }
}

void Application::readDecimalSeparator() {
    core::SetDecimalSeparator(ui::SeparatorFrom(UserDecimalPoint().toStdU16String()));
}

}  // namespace platform
