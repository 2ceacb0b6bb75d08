#pragma once

#include <QApplication>

namespace pelto::gui {

// The program's application object: every exception that an event handler lets out, of
// whatever type, goes to the crash reporter instead of ending the program, and so do the
// errors the core hands to its application exception handler. One per process, on the
// user-interface thread.
class TPeltoApplication : public QApplication {
    Q_OBJECT

  public:
    TPeltoApplication(int& Argc, char** Argv);
    ~TPeltoApplication() override;

    bool notify(QObject* Receiver, QEvent* Event) override;
};

} // namespace pelto::gui
