// take DIR: last access := last write on every file in DIR through the change run, with its journal
// and without, against touch -d over the same files. take-photo DIR: the recording-date source on small JPEGs
// (see photo/).
#include "bench/Bench.h"
#include "filetime/ChangeRun.h"

#include <cstdio>

int benchTake(QStringList args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kronel-bench take DIR\n");
        return 2;
    }
    const QByteArray dir = folderArgument(args[0]);

    Kronel::ChangeRequest request;
    request.mode = Kronel::ChangeRequest::Take;
    request.source = Kronel::TakeSource::LastWrite;
    request.creation = false;
    request.lastAccess = true;
    request.lastWrite = false;

    return compareRunWithTouch("take", dir, request);
}
