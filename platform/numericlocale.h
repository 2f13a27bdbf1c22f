#pragma once
// Numbers printed by C libraries in the one form files need.

namespace platform {

/// For its lifetime, makes the C library of the calling thread print and read
/// numbers with "." (the "C" locale), whatever the process locale is:
/// on Linux Qt takes the user's locale at start-up, and a library that writes
/// a double with printf would write "17,4" into a file format that wants
/// "17.4". Other threads keep their locale. On Windows nothing in the system
/// sets the C library's locale, so it is "C" already and nothing is done.
class CNumericLocale {
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    void* own_ = nullptr; ///< the thread's locale while this object lives
    void* previous_ = nullptr; ///< the one to go back to
};

} // namespace platform
