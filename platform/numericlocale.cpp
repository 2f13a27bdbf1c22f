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
    // The thread's current locale with only its numbers changed; when that
    // cannot be made (no memory), the thread goes on as it was.
    const locale_t base = duplocale(uselocale(nullptr));
    if (base == nullptr)
        return;
    const locale_t own = newlocale(LC_NUMERIC_MASK, "C", base);
    if (own == nullptr) {
        freelocale(base);
        return;
    }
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
