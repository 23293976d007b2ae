#include "Application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QPixmap>
#include <QWidget>

#include <fenv.h>
#include <cfenv>
#include <utility>

#include "ErrorReport.h"
#include "Hints.h"
#include "PlatformChoice.h"
#include "ToolTips.h"

namespace app {

namespace {

Application* theApplication = nullptr;

// The installed program's name: its window class and desktop entry, whatever name started it.
const char* const kProgramName = ZRV_PROGRAM;

// The window class and the desktop entry name the installed program, not the name (a link's, say)
// that started it. Qt's X11 plugin takes the class from the application name and the instance
// from RESOURCE_NAME, else from argv[0], when it creates the first window; a RESOURCE_NAME that
// the user set stays.
void KeepProgramIdentity() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    if (!qEnvironmentVariableIsSet("RESOURCE_NAME"))
        qputenv("RESOURCE_NAME", kProgramName);
}

// Qt settles its platform plugin while the application object is being created.
std::unique_ptr<QApplication> StartQt(int& argc, char** argv) {
    ApplyPlatformChoice(argc, argv);
    return std::make_unique<QApplication>(argc, argv);
}

// Read as PNG outright: guessing the format would load every image plugin at start-up.
QIcon ProgramIcon() {
    QIcon icon;
    const QFileInfoList pngs =
        QDir(QStringLiteral(":/icons")).entryInfoList({QStringLiteral("*.png")}, QDir::Files);
    for (const QFileInfo& png : pngs) {
        QImageReader reader(png.filePath(), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

}  // namespace

// The user's regional settings changed: the decimal separator applies from the next conversion.
class Application::LocaleWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
            App()->Invoke(ReadDecimalSeparator);
        return false;
    }
};

Application* App() {
    return theApplication;
}

Application::Application(int& argc, char** argv) : qt_(StartQt(argc, argv)) {
    theApplication = this;
    title_ = TitleFromExecutable(argc > 0 ? QFile::decodeName(argv[0]) : QString());
    KeepProgramIdentity();
    QCoreApplication::setApplicationVersion(QStringLiteral(ZRV_VERSION));
}

Application::~Application() {
    if (mainForm_ != nullptr)
        destroyMain_(mainForm_);
    mainForm_ = nullptr;
    if (localeWatch_)
        qt_->removeEventFilter(localeWatch_.get());
    localeWatch_.reset();
    tips_.reset();
    translations_.Unload();  // before Qt goes
    qt_.reset();
    theApplication = nullptr;
}

void Application::Initialize() {
    // The core detects its failures by explicit checks; no trap may fire behind its back.
    std::fesetround(FE_TONEAREST);
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);

    ReadDecimalSeparator();
    translations_.Load(QLocale::system());

    QApplication::setWindowIcon(ProgramIcon());
    // Ties the windows to the installed desktop entry, zrv.desktop.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kProgramName));

    tips_ = std::make_unique<ToolTips>();
    localeWatch_ = std::make_unique<LocaleWatch>();
    qt_->installEventFilter(localeWatch_.get());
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

void Application::Idle() {
    const QPoint pointer = QCursor::pos();
    QWidget* under = QApplication::widgetAt(pointer);
    if (under != nullptr && tips_ && under->window() == tips_->Window())
        return;  // resting on our own tooltip changes nothing
    QWidget* owner = under;
    while (owner != nullptr && Hint(owner).isEmpty()) owner = owner->parentWidget();
    const QString hint = owner != nullptr ? Hint(owner) : QString();
    if (tips_)
        tips_->Track(owner != nullptr && ShowHint(owner) ? owner : nullptr, pointer);
    if (hint != hint_) {
        hint_ = hint;
        if (onHint_)
            Invoke(onHint_);
    }
}

}  // namespace app
