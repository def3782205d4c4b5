#include "ui/filestamp.h"

#include "stream/ioerror.h"

#include <cerrno>
#include <sys/stat.h>

TFileStamp TFileStamp::Of(const std::filesystem::path &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw quarnel::IoError::FromErrno(errno, path);
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}
