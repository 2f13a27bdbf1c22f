#include "numericlocale.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <clocale>
#include <locale.h>
#endif

namespace platform {

#ifdef Q_OS_WIN

CNumericLocale::CNumericLocale() = default;
CNumericLocale::~CNumericLocale() = default;

#else

CNumericLocale::CNumericLocale()
{
    // The whole "C" locale, not the thread's own with its numbers changed:
    // glibc hands that one out without loading anything (a locale built from
    // the thread's, under LOCPATH, leaks in glibc), and the libraries that
    // print under it read bytes, not characters. When it cannot be had (no
    // memory), the thread goes on as it was.
    const locale_t own = newlocale(LC_ALL_MASK, "C", nullptr);
    if (own == nullptr)
        return;
    own_ = own;
    previous_ = uselocale(own);
}

CNumericLocale::~CNumericLocale()
{
    if (own_ == nullptr)
        return;
    uselocale(static_cast<locale_t>(previous_));
    freelocale(static_cast<locale_t>(own_));
}

#endif

} // namespace platform
