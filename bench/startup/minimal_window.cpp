// The baseline of the start-up benchmark: the least a Qt 6 Widgets window with a Chinese text can
// be, one label. An argument replaces the label's text; an ASCII text shows what the CJK font
// costs.
#include <QApplication>
#include <QLabel>
#include <QString>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(argc > 1 ? QString::fromLocal8Bit(argv[1])
                          : QStringLiteral("数据转换工具（ZRV）"));
    label.show();
    return QApplication::exec();
}
