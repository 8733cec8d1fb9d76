#pragma once

#include <clocale>
#include <string>

/** Switches the C library's locale, every category, for its lifetime: hosts choose it, and text
    must read the same whichever they chose. "C.UTF-8" is built into glibc.
*/
class ScopedLocale
{
public:
    explicit ScopedLocale (const char* name)
        : previous (std::setlocale (LC_ALL, nullptr)),
          switched (std::setlocale (LC_ALL, name) != nullptr)
    {
    }

    ~ScopedLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    /** Whether the locale exists here and is now in effect. */
    bool isInEffect() const noexcept { return switched; }

    ScopedLocale (const ScopedLocale&) = delete;
    ScopedLocale& operator= (const ScopedLocale&) = delete;

private:
    std::string previous;
    bool switched;
};
