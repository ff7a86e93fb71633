#include "bench/Bench.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == u"mkfixture")
        return benchMkfixture(args);
    if (command == u"fill")
        return benchFill(args);
    if (command == u"change")
        return benchChange(args);
    if (command == u"take")
        return benchTake(args);
    if (command == u"take-photo")
        return benchTakePhoto(args);
    std::fprintf(
        stderr,
        "usage: kronel-bench mkfixture DIR N | fill DIR | change DIR | take DIR | take-photo DIR [N]\n");
    return 2;
}
