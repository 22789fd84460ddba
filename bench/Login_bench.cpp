// The log-in on a password file of 100 operators, every log-in, right or wrong, beside one hash
// of a password, the least a log-in needs (the median of three): the first and the last operator of the file, a super user, a
// wrong password, initials the file does not know, the install account, and an operator whose
// record holds the password itself, as older programs wrote it, which that log-in stores anew.
// Then the two refusals side by side: initials the file does not know against a known operator
// with a wrong password, whose times must not tell the one from the other (their ratio near 1).
#include "bench/BenchTimer.h"
#include "ordermanager/PswFile.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void AddRecord(std::string& file, uint8_t bit, const std::string& password, const std::string& initials,
               const std::string& name)
{
    std::string text = password + '\x03' + initials + '\x03' + name;
    const uint16_t length = uint16_t(text.size() + 1);
    const uint16_t flags = uint16_t(1u << bit);
    uint8_t head[4];
    memcpy(head, &length, 2);
    memcpy(head + 2, &flags, 2);
    psw::ScrambleSecurityFile(head, 4, psw::ScrambleConstant());
    std::vector<uint8_t> body(text.begin(), text.end());
    body.push_back(0);
    psw::ScrambleSecurityFile(body.data(), body.size(), psw::ScrambleConstant());
    file.append(reinterpret_cast<char*>(head), 4);
    file.append(reinterpret_cast<char*>(body.data()), body.size());
}

struct Fixture {
    std::string bytes;  // the whole file
};

// An install account, a super user and 100 operators; the operators' passwords repeat (four
// hashes among them) so that making the file costs little. Operator O051 holds its password
// itself, as older programs wrote it.
Fixture MakeFile()
{
    std::string hashes[4];
    for (int k = 0; k < 4; ++k)
        hashes[k] = psw::HashPassword(("pw-" + std::to_string(k)).c_str());
    std::string file(1, '\0');
    file += psw::kSignature;
    file += '\0';
    const float version = 1.0f;
    const uint16_t count = 102;
    file.append(reinterpret_cast<const char*>(&version), 4);
    file.append(reinterpret_cast<const char*>(&count), 2);
    AddRecord(file, psw::kInstall, psw::HashPassword("inst-pw"), "IN", "Ombrel");
    AddRecord(file, psw::kSuperUsers, psw::HashPassword("super-pw"), "SU", "Super");
    for (int k = 0; k < 100; ++k) {
        char initials[8];
        snprintf(initials, sizeof initials, "O%03d", k);
        std::string field = hashes[k % 4];
        if (k == 51)
            field = "pw-3";
        AddRecord(file, psw::kOperators, field, initials, std::string("Operator ") + initials);
    }
    return Fixture{file};
}

bool Put(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    const bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr) && n == bytes.size();
    CloseHandle(h);
    return ok;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalLogin = 1.6;
// The two refusals: one as long as the other, within the spread of one key derivation.
const double GoalSameLow = 0.8, GoalSameHigh = 1.25;

int main()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string path = std::string(temp) + "login_bench.psw";
    const Fixture fixture = MakeFile();

    const double one = svbench::MedianOfMs(3, [] { psw::HashPassword("x"); });
    std::printf("one hash of %d iterations: %.0f ms\n", psw::kIterations, one);

    const struct {
        const char* what;
        const char* initials;
        const char* password;
        bool opens;
    } cases[] = {
        {"first operator", "O000", "pw-0", true},
        {"last operator", "O099", "pw-3", true},
        {"super user", "SU", "super-pw", true},
        {"wrong password", "O000", "wrong", false},
        {"unknown initials", "ZZ", "pw-0", false},
        {"readable record (stored anew)", "O051", "pw-3", true},
        {"install account", "IN", "inst-pw", true},
    };
    int failed = 0;
    double wrongMs = 0, unknownMs = 0;
    for (const auto& c : cases) {
        bool right = true;
        std::vector<double> runs;
        for (int run = 0; run < 3 && right; ++run) {
            // A fresh file for each run: the older records are stored anew at their log-in.
            if (!Put(path, fixture.bytes)) {
                right = false;
                break;
            }
            CLS_PswFile file(CLS_String(path.c_str()));
            std::string name, stored;
            const double start = svbench::NowMs();
            const bool opened = file.LogIn(c.initials, c.password, &name, &stored) >= 0;
            runs.push_back(svbench::NowMs() - start);
            right = opened == c.opens;
        }
        const double ms = svbench::Median(runs);
        if (!right)
            ++failed;
        if (!right) {
            std::printf("log-in, 100 operators, %s: WRONG ANSWER; no figure\n", c.what);
            continue;
        }
        svbench::Ratio((std::string("log-in, 100 operators, ") + c.what).c_str(), ms, "one hash", one, GoalLogin);
        if (strcmp(c.what, "wrong password") == 0)
            wrongMs = ms;
        if (strcmp(c.what, "unknown initials") == 0)
            unknownMs = ms;
    }
    if (wrongMs > 0 && unknownMs > 0) {
        const double ratio = unknownMs / wrongMs;
        std::printf("log-in refused, unknown initials against a known operator's wrong password: %.3f ms against "
                    "%.3f ms: %.3f x (goal %.2f to %.2f x): %s\n",
                    unknownMs, wrongMs, ratio, GoalSameLow, GoalSameHigh,
                    ratio >= GoalSameLow && ratio <= GoalSameHigh ? "met" : "missed");
    }
    DeleteFileA(path.c_str());
    return failed ? 1 : 0;
}
