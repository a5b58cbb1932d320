// The toolkit's floor for the whole-program figures: an empty Qt 6 Widgets
// window of the main window's size (762 × 563), nothing else. With --text it
// shows one line of text as well: the floor of a window with any text, which
// loads the font database and draws glyphs (the analysis row of startup.sh).
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Пустое окно Qt"));
    window.setFixedSize(762, 563);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* label = new QLabel(QStringLiteral("Порт закрыт"), &window);
        label->move(8, 8);
    }
    window.show();
    return app.exec();
}
