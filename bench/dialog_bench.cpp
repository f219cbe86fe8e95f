// Opens and closes the discovery dialog as the main window does and prints the live
// heap (malloc's bytes in use) after a warm-up and after each further batch of opens:
// a dialog that leaves nothing behind keeps the figure flat. Run it on an X display
// (Xvfb will do): there each window's icon is scaled into pixmaps that Qt keeps,
// which the offscreen platform never makes, so offscreen a new icon for every
// window would not show.
//   DISPLAY=... dialog_bench [OPENS]
#include <malloc.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "cardlist/CardStore.h"
#include "discovery/qt/DialogGroupFind.h"
#include "res/qt/MessageBoxes.h"

namespace {

class NoBoxes : public MessageBoxes {
public:
    void Show(const MessageBox&) override {}
};

std::size_t LiveHeap() {
    return mallinfo2().uordblks;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int opens = argc > 1 ? std::atoi(argv[1]) : 160;
    QTemporaryDir dir;
    CardStore store(dir.filePath(QStringLiteral("Set.ini")).toStdString());
    NoBoxes boxes;
    QDialog owner;
    owner.show();
    const auto openOnce = [&] {
        CDialogGroupFind dialog(
            boxes, store, [] { return SearchOutcome{}; }, &owner);
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        dialog.exec();
    };
    for (int i = 0; i < 10; ++i) {
        openOnce();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::size_t start = LiveHeap();
    std::printf("opens  live heap (bytes)  per open since the warm-up\n");
    std::printf("%5d  %17zu\n", 0, start);
    for (int done = 0; done < opens;) {
        const int batch = std::min(opens - done, std::max(1, opens / 4));
        for (int i = 0; i < batch; ++i) {
            openOnce();
        }
        done += batch;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::size_t now = LiveHeap();
        std::printf("%5d  %17zu  %+.0f\n", done, now,
                    (static_cast<double>(now) - static_cast<double>(start)) / done);
    }
    return 0;
}
