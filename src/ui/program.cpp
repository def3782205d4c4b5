#include "ui/application.h"
#include "ui/main.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
