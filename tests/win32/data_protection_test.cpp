// User data protection of the Win32 layer: what is sealed opens only with its entropy.
#include "platform/windows/win32_data_protection.h"
#include "win32_check.h"

#include <windows.h>

using namespace velmora::platform;
using win32::Bytes;

namespace {

// Entropy passed to both protect and unprotect; opening a sealed blob needs these same bytes.
const Bytes kEntropy{'V', 'e', 'l', 'm', 'o', 'r', 'a', '-', 'T', 'o', 'k', 'e', 'n', '-', 'v', '1', '.', '0'};

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The code of the DataProtectionError a call raises; 0 when it raises none.
template <typename Call>
unsigned long failureCode(Call call)
{
    try {
        call();
    } catch (const DataProtectionError& e) {
        return e.code();
    }
    return 0;
}

void roundTrip()
{
    // Mixes ASCII with high bytes so the round trip covers non-ASCII data.
    const Bytes plain = bytesOf("session-token-\xd8\xaa\xd8\xb3\xd8\xaa");
    const Bytes sealed = win32::protectForUser(plain, kEntropy);
    // The sealed blob carries more than the payload, so it is longer than the plain bytes and
    // differs from them.
    CHECK(sealed.size() > plain.size());
    CHECK(sealed != plain);
    CHECK(win32::unprotectForUser(sealed, kEntropy) == plain);
}

void emptyInputRoundTrips()
{
    // Even an empty payload seals to a non-empty blob, which opens back to empty.
    const Bytes sealed = win32::protectForUser({}, kEntropy);
    CHECK(!sealed.empty());
    CHECK(win32::unprotectForUser(sealed, kEntropy).empty());
}

void wrongEntropyFailsWithItsCode()
{
    const Bytes sealed = win32::protectForUser(bytesOf("token"), kEntropy);
    Bytes other = kEntropy;
    // Changing only the last byte of the entropy is enough to make opening fail with
    // ERROR_INVALID_DATA.
    other.back() = '1';
    const unsigned long code = failureCode([&] { win32::unprotectForUser(sealed, other); });
    CHECK_EQ(code, static_cast<unsigned long>(ERROR_INVALID_DATA));
}

void garbageFailsWithItsCode()
{
    const unsigned long code = failureCode([] { win32::unprotectForUser(bytesOf("not a sealed blob at all"), kEntropy); });
    CHECK(code != 0);
    // Both a non-blob and an empty input raise a DataProtectionError with a non-zero code; the
    // exact code is left open.
    CHECK(failureCode([] { win32::unprotectForUser({}, kEntropy); }) != 0);
}

}

int main()
{
    return win32check::runAll("data_protection", {
        {"roundTrip", roundTrip},
        {"emptyInputRoundTrips", emptyInputRoundTrips},
        {"wrongEntropyFailsWithItsCode", wrongEntropyFailsWithItsCode},
        {"garbageFailsWithItsCode", garbageFailsWithItsCode},
    });
}
