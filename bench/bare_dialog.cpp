// The yardstick for the resident program's memory: a bare Qt Widgets program
// with one dialog of the same 40 controls and a tray icon, hidden shortly
// after start as the program's dialog is. Ends on SIGTERM, as the program
// does: the handler only writes to a pipe, and the loop reads it and quits
// (quit() itself is not safe in a handler, and was now and then lost there).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

int wake[2] = {-1, -1};

void OnTerm(int) {
  int saved = errno;
  char b = 1;
  if (write(wake[1], &b, 1) < 0) {
    // Full: a wake-up is waiting already.
  }
  errno = saved;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    perror("bare_dialog: pipe");
    return 1;
  }
  QSocketNotifier woken(wake[0], QSocketNotifier::Read);
  QObject::connect(&woken, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
  struct sigaction sa = {};
  sa.sa_handler = OnTerm;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);

  // Dialog units at roughly 1.5 pixels each, as the layer's default font gives.
  auto px = [](int du) { return du * 3 / 2; };
  QDialog dialog;
  dialog.setWindowTitle("BareResident");
  dialog.setFixedSize(px(406), px(243));
  auto place = [&](QWidget* w, int x, int y, int cx, int cy) { w->setGeometry(px(x), px(y), px(cx), px(cy)); };
  place(new QGroupBox("Available applications", &dialog), 6, 5, 394, 118);
  auto* list = new QListWidget(&dialog);
  place(list, 11, 20, 383, 103);
  place(new QGroupBox("Affinity", &dialog), 6, 125, 190, 111);
  for (int i = 0; i < 32; i++)
    place(new QCheckBox(QString("CPU %1").arg(i), &dialog), 11 + 48 * (i / 8), 142 + 11 * (i % 8),
          i < 4   ? 34
          : i < 8 ? 35
                  : 39,
          12);
  place(new QPushButton("&Save", &dialog), 350, 129, 50, 14);
  place(new QPushButton("&Close", &dialog), 350, 147, 50, 14);
  place(new QPushButton("&Exit", &dialog), 350, 222, 50, 14);
  place(new QPushButton("&Update", &dialog), 202, 129, 48, 14);
  place(new QPushButton("&Default", &dialog), 202, 147, 48, 14);

  QPixmap picture(32, 32);
  picture.fill(Qt::darkGray);
  QSystemTrayIcon tray{QIcon(picture)};
  tray.setToolTip("Bare");
  QObject::connect(&tray, &QSystemTrayIcon::activated,
                   [&](QSystemTrayIcon::ActivationReason) { dialog.setVisible(!dialog.isVisible()); });
  tray.show();
  dialog.show();
  QTimer::singleShot(100, &dialog, &QDialog::hide);
  return app.exec();
}
