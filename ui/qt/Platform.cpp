#include "Platform.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QWindow>

#include <fenv.h>
#include <langinfo.h>
#include <locale.h>
#include <algorithm>
#include <cfenv>
#include <limits>
#include <utility>

#include "PlatformChoice.h"
#include "core/field_text.h"
#include "ui/common/AppRules.h"

namespace platform {

namespace {

Application* theApplication = nullptr;

const char* const kHintProperty = "zrvHint";
const char* const kShowHintProperty = "zrvShowHint";

constexpr int kToolTipDelayMs = 500;
constexpr int kToolTipShowMs = 2500;

// A list item's text starts this far right of the item's left edge.
constexpr int kItemTextIndent = 2;

// The installed program's name: its window class and desktop entry, whatever name started it.
const char* const kProgramName = ZRV_PROGRAM;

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

// Draws the list's items as ComboBox::DrawItem does, all of one height.
class ItemDelegate : public QStyledItemDelegate {
public:
    ItemDelegate(int height, QComboBox* box)
        : QStyledItemDelegate(box), height_(height), box_(box) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ComboBox::DrawItem(painter, box_, option.rect, index.data(Qt::DisplayRole).toString(),
                           option.state.testFlag(QStyle::State_Selected),
                           option.state.testFlag(QStyle::State_HasFocus));
    }

private:
    int height_;
    QComboBox* box_;
};

// The error report. Ctrl+C copies caption, text and buttons, which Qt only does on Windows.
// It cannot be minimised: its frame offers no minimise button, and where a window manager offers
// one anyway (openbox ignores that part of the frame hints) and hides the report and the window
// it belongs to, both come straight back.
class ReportBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        if (event->type() != QEvent::WindowStateChange || !isMinimized())
            return;
        QTimer::singleShot(0, this, [this] {
            if (QWidget* owner = parentWidget(); owner != nullptr && owner->isMinimized())
                owner->showNormal();
            showNormal();
            activateWindow();
        });
    }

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

// The window class and the desktop entry name the installed program, not the name (a link's, say)
// that started it. Qt's X11 plugin takes the class from the application name and the instance
// from RESOURCE_NAME, else from argv[0], when it creates the first window; a RESOURCE_NAME that
// the user set stays.
void KeepProgramIdentity() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    if (!qEnvironmentVariableIsSet("RESOURCE_NAME"))
        qputenv("RESOURCE_NAME", kProgramName);
}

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

Edit::Edit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setMaxLength(std::numeric_limits<int>::max());  // Qt's default stops at 32767
}

void Edit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    focusByPress_ = false;
    switch (event->reason()) {
        case Qt::MouseFocusReason:
            focusByPress_ = true;  // the press, delivered next, tells which button
            break;
        case Qt::PopupFocusReason:
            break;  // back from the context menu: the field never lost the user's focus
        default:
            selectAll();
            break;
    }
}

void Edit::mousePressEvent(QMouseEvent* event) {
    if (std::exchange(focusByPress_, false) && event->button() != Qt::LeftButton) {
        selectAll();
        swallowRelease_ = event->button() == Qt::MiddleButton;
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void Edit::mouseReleaseEvent(QMouseEvent* event) {
    if (std::exchange(swallowRelease_, false) && event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void SetText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
}

ComboBox::ComboBox(int itemHeight, QWidget* parent) : QComboBox(parent), itemHeight_(itemHeight) {
    setEditable(false);
}

void ComboBox::showPopup() {
    if (!viewReady_) {
        setItemDelegate(new ItemDelegate(itemHeight_, this));
        viewReady_ = true;
    }
    QComboBox::showPopup();
}

QRect ComboBox::selectionFieldRect() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return {field.left(), field.top() + (field.height() - itemHeight_) / 2, field.width(),
            itemHeight_};
}

void ComboBox::DrawItem(QPainter* painter, const QWidget* widget, const QRect& rect,
                        const QString& text, bool selected, bool focused) {
    // The system colours, the same whether the window is active or not.
    const QPalette& palette = widget->palette();
    const QColor fill =
        palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    painter->save();
    painter->fillRect(rect, fill);
    painter->setFont(widget->font());
    painter->setPen(
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(rect.adjusted(kItemTextIndent, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    if (focused) {
        QStyleOptionFocusRect option;
        option.initFrom(widget);
        option.rect = rect;
        option.backgroundColor = fill;
        // Drawn whether or not the keyboard has been used yet, as the classic lists do.
        option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter, widget);
    }
    painter->restore();
}

void ComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and the arrow from the style; the selection field is ours, and shows the focus.
    option.currentText.clear();
    option.currentIcon = QIcon();
    option.state &= ~QStyle::State_HasFocus;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = selectionFieldRect();
    if (currentIndex() < 0) {
        painter.fillRect(field, palette().color(QPalette::Active, QPalette::Base));
        return;
    }
    DrawItem(&painter, this, field, currentText(), hasFocus(), hasFocus());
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

namespace {

// Qt settles its platform plugin while the application object is being created.
std::unique_ptr<QApplication> StartQt(int& argc, char** argv) {
    ApplyPlatformChoice(argc, argv);
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace

Application::Application(int& argc, char** argv) : qt_(StartQt(argc, argv)) {
    theApplication = this;
    // The name that started the program, a link's name included, not the file it resolves to.
    title_ = TitleFromExecutable(argc > 0 ? QFile::decodeName(argv[0]) : QString());
    KeepProgramIdentity();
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
    translators_.clear();
    qt_.reset();
    theApplication = nullptr;
}

void Application::Initialize() {
    // The core detects its failures by explicit checks; no trap may fire behind its back.
    std::fesetround(FE_TONEAREST);
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);

    readDecimalSeparator();
    LoadQtTranslations(QLocale::system());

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
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kProgramName));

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

void Application::LoadQtTranslations(const QLocale& locale) {
    for (const auto& translator : translators_)
        QCoreApplication::removeTranslator(translator.get());
    translators_.clear();
    // Qt's texts are English already; looking for files would only slow the start.
    const QStringList languages = locale.uiLanguages();
    if (languages.isEmpty() || languages.front() == QLatin1String("C") ||
        languages.front().startsWith(QLatin1String("en")))
        return;
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalog : {"qtbase", "qt"}) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(locale, QString::fromLatin1(catalog), QStringLiteral("_"), directory))
            continue;
        QCoreApplication::installTranslator(translator.get());
        translators_.push_back(std::move(translator));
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
    box.setStandardButtons(QMessageBox::Ok);  // Qt's OK in the user's language
    // A dialog frame with a close button only: a window manager would otherwise offer minimise
    // and maximise, and minimise the main window with it. Transient for the topmost main window
    // and topmost itself, so never hidden behind it.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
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
