// The About box: everything it shows comes from its template.
#include "ui/CAboutBox.h"

#include "res/DialogTemplates.h"

CAboutBox::CAboutBox(QWidget* owner) : Dialog(ostrel::res::IDD_PULSE_ABOUT, owner) { setWindowIcon(applicationIcon()); }

CAboutBox::~CAboutBox() = default;
