// The baseline of the start-up benchmark: the least a Qt 6 Widgets window can be, one label.
// An optional argument replaces the label's text, to measure what a text alone costs.
#include <QApplication>
#include <QLabel>
#include <QString>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Hello"));
    label.show();
    return QApplication::exec();
}
