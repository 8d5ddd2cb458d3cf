/*
 * Sets up the Qt application object and its names, then exits.
 */
#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("manudesk"));
    QApplication::setOrganizationName(QStringLiteral("manudesk"));
    return 0;
}
