// The log-in, security and operator dialogs, driven through their controls by the dialog
// answerer, on a password file of the fixtures.
#include "ordermanager/tests/OmTestSupport.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Login.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Fixture for the dialog tests. SetUp fills the process-wide App() with a password file, an empty
// current operator and the system options; the tests then open the real dialogs, which read and
// change those same objects, and look at the results in App(), in the file and in the registry.
// The file is a copy in a temporary folder, so a test may rewrite it freely. The sandbox is a
// member, so it exists before SetUp runs and outlasts TearDown.
class Login : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These initials and this password are the install account that the tests log in with as
        // "IN" / "inst-pw".
        omtest::SetInstallation("IN", "inst-pw", 1, 0);
        dir = svtest::TempDir();
        path = dir + "\\Sarvel.PSW";
        // A failed copy ends SetUp here, and googletest then skips the test body but still runs
        // TearDown, where resetting pointers that were not yet set does nothing.
        ASSERT_TRUE(CopyFileA((std::string(SV_TEST_BINARY_DIR) + "\\psw\\legacy.psw").c_str(), path.c_str(), FALSE));
        App().pswFile.reset(new CLS_PswFile(CLS_String(path.c_str())));
        App().current.reset(new OM_Operator());
        App().system.reset(new CLOPTION_SYSTEM());
        App().system->Load();
    }
    void TearDown() override
    {
        App().pswFile.reset();
        App().current.reset();
        App().system.reset();
    }
    // Reads the file afresh through App().pswFile at each call, in file order, so a caller sees
    // what a dialog has just written. It needs a live pswFile: tests that reset the pointer make a
    // new one before calling this.
    std::vector<psw::Record> Records() const
    {
        std::vector<psw::Record> r;
        App().pswFile->ReadAll(&r);
        return r;
    }
    omtest::RegistrySandbox sandbox;
    std::string dir, path;
};

// One try in the log-in dialog; true when the denial message came.
bool Attempt(HWND dialog, const char* initials, const char* password)
{
    // 7107 takes the initials and 7106 the password. Both are set on each try, so nothing typed in
    // an earlier try remains.
    SetDlgItemTextA(dialog, 7107, initials);
    SetDlgItemTextA(dialog, 7106, password);
    // The answerer must exist before IDOK is sent: the denial is a modal box inside that
    // SendMessage, which does not return until somebody closes the box. After a successful try no
    // box came, and Answered() gives false.
    svtest::DialogAnswerer denial("PASSWORD ERROR", [](HWND box) { svtest::ClickDialogButton(box, IDOK); }, 4000);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    return denial.Answered();
}

struct Try {
    const char* initials;
    const char* password;
};

// Opens the log-in dialog, makes the tries, then cancels when it is still open.
INT_PTR LogIn(std::vector<Try> tries, std::vector<bool>* denied = nullptr, const char* screenshot = nullptr)
{
    svtest::DialogAnswerer answer("Security Login", [&](HWND dialog) {
        // These values are only for the picture; the first try overwrites them.
        if (screenshot) {
            SetDlgItemTextA(dialog, 7107, "BO");
            SetDlgItemTextA(dialog, 7106, "secret");
            svtest::SaveScreenshot(screenshot);
        }
        for (const Try& t : tries) {
            const bool d = Attempt(dialog, t.initials, t.password);
            if (denied)
                denied->push_back(d);
            // A dialog that has ended is hidden but can still exist while this handler runs, so
            // visibility is asked and not IsWindow. Without the return, the next try or the final
            // cancel would go to a dialog that is already over.
            if (!IsWindowVisible(dialog))  // ended
                return;
        }
        svtest::ClickDialogButton(dialog, IDCANCEL);
    }, 60000);
    return ShowLoginDialog(nullptr);
}

TEST_F(Login, AttemptsAndLookUpOrder)
{
    // Three counted failures end the dialog, and a try with an empty field lowers the count by
    // one. Traced for "an empty field takes one back": x makes 1, the empty initials 0, y 1, z 2,
    // so the dialog is still open and the cancel gives 0. One more failure, as in the case after
    // it, makes 3 and gives -1.
    struct Case {
        const char* what;
        std::vector<Try> tries;
        INT_PTR result;
        const char* name;
    } cases[] = {
        {"super user", {{"BO", "boss-pw"}}, 1, "Boss One"},
        {"operator", {{"OP", "op-pw"}}, 1, "Operator"},
        {"install account", {{"IN", "inst-pw"}}, 1, "Ombrel"},
        {"initials in the wrong case", {{"bo", "boss-pw"}}, 0, ""},
        {"three failures", {{"BO", "x"}, {"BO", "y"}, {"BO", "z"}}, -1, ""},
        {"an empty field takes one back", {{"BO", "x"}, {"", "x"}, {"BO", "y"}, {"BO", "z"}}, 0, ""},
        {"then the next failure ends it", {{"BO", "x"}, {"BO", ""}, {"BO", "y"}, {"BO", "z"}, {"BO", "w"}}, -1, ""},
        {"a super user's password with an operator's initials", {{"OP", "boss-pw"}}, 0, ""},
    };
    for (const Case& c : cases) {
        // A fresh operator for each case, otherwise the name left by an earlier success would show
        // up in the cases that expect an empty one.
        App().current.reset(new OM_Operator());
        EXPECT_EQ(c.result, LogIn(c.tries)) << c.what;
        // c_str() can be null for an empty string, and EXPECT_STREQ holds null and "" to be
        // different, so null is turned into "" first.
        EXPECT_STREQ(c.name, App().current->name.c_str() ? App().current->name.c_str() : "") << c.what;
    }
}

// Passwords and initials that several records share: the initials choose the records, the
// password opens one of them.
TEST_F(Login, EveryOperatorLogsInAsThemselfWhenPasswordsAreShared)
{
    // The file object is released before its file is replaced and made anew afterwards, so nothing
    // it held of the legacy copy is used with the shared one.
    App().pswFile.reset();
    ASSERT_TRUE(CopyFileA((std::string(SV_TEST_BINARY_DIR) + "\\psw\\shared.psw").c_str(), path.c_str(), FALSE));
    App().pswFile.reset(new CLS_PswFile(CLS_String(path.c_str())));
    struct Case {
        std::vector<Try> tries;
        INT_PTR result;
        const char* name;
    } cases[] = {
        {{{"O1", "same-pw"}}, 1, "First"},  // the super user's password, an operator's initials
        {{{"O2", "same-pw"}}, 1, "Second"},
        {{{"O3", "same-pw"}}, 1, "Third"},
        {{{"SU", "same-pw"}}, 1, "Super"},
        {{{"TW", "twin-pw"}}, 1, "Twin Super"},  // the super users first
        {{{"DU", "du-a"}}, 1, "Du A"},           // equal initials: each record is tried
        {{{"DU", "du-b"}}, 1, "Du B"},
        {{{"IN", "inst-pw"}}, 1, "Install Operator"},
        {{{"O1", "du-a"}, {"SU", "twin-pw"}, {"XX", "same-pw"}}, -1, ""},  // another's password
    };
    // The rights follow the record that opened: an operator who shares the super user's
    // password has none, also while the super user's record still holds it readable.
    App().current.reset(new OM_Operator());
    // The order counts: a log-in turns readable passwords into hashes, so O2 has to come first to
    // be checked against the file as it was copied. SU then gains the rights, and O3, with the
    // same password, must lose them again although the current operator object was not replaced in
    // between.
    ASSERT_EQ(1, LogIn({{"O2", "same-pw"}}));
    EXPECT_EQ(0, HasSupervisorRights(App().pswFile.get(), *App().current));
    ASSERT_EQ(1, LogIn({{"SU", "same-pw"}}));
    EXPECT_EQ(1, HasSupervisorRights(App().pswFile.get(), *App().current));
    ASSERT_EQ(1, LogIn({{"O3", "same-pw"}}));
    EXPECT_EQ(0, HasSupervisorRights(App().pswFile.get(), *App().current));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tries[0].initials);
        App().current.reset(new OM_Operator());
        EXPECT_EQ(c.result, LogIn(c.tries));
        EXPECT_STREQ(c.name, App().current->name.c_str() ? App().current->name.c_str() : "");
        // After a success the current operator carries the initials that were typed; after a
        // refusal they stay empty, as in the fresh object.
        EXPECT_EQ(c.result == 1 ? c.tries[0].initials : std::string(),
                  App().current->initials.c_str() ? App().current->initials.c_str() : "");
    }
}

TEST_F(Login, LegacyRecordIsRehashedAndTheTypedPasswordKeptNowhere)
{
    // Taken before the log-in because these records still hold the readable passwords, which are
    // needed below to verify the new hashes.
    const std::vector<psw::Record> before = Records();
    EXPECT_EQ(1, LogIn({{"CH", "chef-pw"}}, nullptr, "om_login_dialog"));
    const std::vector<psw::Record> after = Records();
    // The loop indexes both lists with the same k, so a difference in size has to stop the test
    // here.
    ASSERT_EQ(before.size(), after.size());
    for (size_t k = 0; k < after.size(); ++k) {
        // Every record that held its password readable now holds a hash of it, with a salt of
        // its own; initials, names and lists stay.
        EXPECT_EQ(psw::Form::Salted, psw::FormOf(after[k].password)) << k;
        // before[k].password is the plain text and after[k].password its hash: the log-in of one
        // user has rehashed every record, and each must still open with its old password.
        EXPECT_TRUE(psw::VerifyPassword(before[k].password.c_str(), after[k].password)) << k;
        EXPECT_EQ(before[k].initials, after[k].initials);
        EXPECT_EQ(before[k].name, after[k].name);
        EXPECT_EQ(before[k].flags, after[k].flags);
        if (before[k].initials == "CH") {
            EXPECT_EQ(after[k].password, App().current->password.c_str()) << "the current password is the hash";
        }
    }
    EXPECT_EQ(1, HasSupervisorRights(App().pswFile.get(), *App().current));
    // The next log-in goes through the hash.
    EXPECT_EQ(1, LogIn({{"CH", "chef-pw"}}));
    // An 18-character password stored through the operator dialog logs in whole.
    const std::string longPw = "abcdefghijklmnopqr";
    // AddOperator is handed a finished hash, so the test does the hashing that the dialog would
    // do. With 18 characters, a password cut short on either side would fail the log-in that
    // follows.
    App().pswFile->AddOperator(CLS_String(psw::HashPassword(longPw.c_str()).c_str()), CLS_String("LP"), CLS_String("Long"));
    EXPECT_EQ(1, LogIn({{"LP", longPw.c_str()}}));
    // Released before the copy, so the file is taken when the test no longer has it open. TearDown
    // resets the pointer once more, which does nothing.
    App().pswFile.reset();
    CopyFileA(path.c_str(), (std::string(SV_TEST_BINARY_DIR) + "\\psw\\out_legacy_login.psw").c_str(), FALSE);
    omtest::WriteFile(std::string(SV_TEST_BINARY_DIR) + "\\psw\\out_legacy_login.json",
                      R"({"file": "out_legacy_login.psw", "passwords": ["chef-pw", "abcdefghijklmnopqr"],
                          "hashed": [{"bit": 15, "initials": "CH", "password": "chef-pw"},
                                     {"bit": 14, "initials": "LP", "password": "abcdefghijklmnopqr"}],
                          "all_hashed": true, "kept_from": [{"file": "legacy.psw"}]})");
}

// Fills the operator dialog when it comes.
std::unique_ptr<svtest::DialogAnswerer> NewOperator(const char* initials, const char* password, const char* name,
                                                    const char* screenshot = nullptr)
{
    // The lambda copies the pointers, not the texts, so the arguments must outlive the answerer;
    // the callers pass literals. The caller also has to keep the returned object until the command
    // that opens the dialog has returned, since that dialog is modal.
    return std::make_unique<svtest::DialogAnswerer>("Operator", [=](HWND d) {
        SetDlgItemTextA(d, 7113, initials);
        SetDlgItemTextA(d, 7114, password);
        SetDlgItemTextA(d, 7115, name);
        if (screenshot)
            svtest::SaveScreenshot(screenshot);
        svtest::ClickDialogButton(d, IDOK);
    });
}

std::vector<std::string> ListItems(HWND dialog)
{
    std::vector<std::string> items;
    const int n = int(SendDlgItemMessageA(dialog, 7109, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT does not know the size of the buffer, so names in these tests must stay under
        // 128 characters. If the list box is missing or fails, the count is not positive and the
        // result is empty.
        char text[128] = "";
        SendDlgItemMessageA(dialog, 7109, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

TEST_F(Login, SecurityDialogEditsOneListAndKeepsAWayIn)
{
    // Operators: add, a duplicate refused, delete; the switches land in the installation's key.
    std::vector<std::string> shown;
    bool refused = false;
    // A value under the user's key, set up so that the check of ReadStxSwitch further down can
    // show that it is not the one consulted.
    OPT_RegOptions(om::kRoot, om::kProduct, "System").WriteInt("stx", 1, om::kUser);
    svtest::DialogAnswerer set("Security", [&](HWND d) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 7112))) << "the switches only for the super users";
        {
            // The block limits each answerer to its own command: SendMessage comes back only after
            // the operator dialog has closed, and then the answerer goes.
            auto add = NewOperator("NW", "new-pw", "New One", "om_operator_dialog");
            SendMessageA(d, WM_COMMAND, 7111, 0);
        }
        {
            // "op-pw" already belongs to an operator in the list being edited, so this one is
            // refused. Two answerers are needed, because the error box opens while the operator
            // dialog is still handling its OK.
            auto add = NewOperator("NX", "op-pw", "Same Password");
            svtest::DialogAnswerer box("PASSWORD ERROR", [&](HWND b) {
                // 0xFFFF is the control ID of the text in a system message box.
                refused = svtest::WindowText(GetDlgItem(b, 0xFFFF)).find("Password already used !") != std::string::npos;
                svtest::ClickDialogButton(b, IDOK);
            });
            SendMessageA(d, WM_COMMAND, 7111, 0);
        }
        {
            // "boss-pw" is a super user's password. Only the list being edited is searched for
            // duplicates, so it is accepted here and "BB" appears in the file.
            auto add = NewOperator("BB", "boss-pw", "Other List Password");
            SendMessageA(d, WM_COMMAND, 7111, 0);
        }
        // Before the deletion the list is Operator, Dup First, Dup Second, New One, Other List
        // Password; removing index 1 leaves the four names expected below.
        SendDlgItemMessageA(d, 7109, LB_SETCURSEL, 1, 0);  // "Dup First"
        SendMessageA(d, WM_COMMAND, 7110, 0);
        shown = ListItems(d);
        svtest::SaveScreenshot("om_security_dialog");
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, ShowSecurityDialog(nullptr, 1));
    EXPECT_TRUE(refused);
    EXPECT_EQ((std::vector<std::string>{"Operator", "Dup Second", "New One", "Other List Password"}), shown);
    std::vector<std::string> initials;
    for (const psw::Record& r : Records())
        initials.push_back(r.initials);
    EXPECT_EQ((std::vector<std::string>{"BO", "CH", "TH", "OP", "D2", "NW", "BB", "RE", "C1", "C2"}), initials)
        << "no install account beside super users; reserved and costing after";
    EXPECT_EQ(1, ReadStartSwitch());
    EXPECT_EQ(0, ReadStxSwitch()) << "a user's own stx changes nothing";

    // The super users confirmed empty: nothing is written.
    const std::string before = omtest::ReadFile(path);
    svtest::DialogAnswerer emptyList("Security", [&](HWND d) {
        // Deletes the first entry until none is left; the loop relies on each 7110 command
        // removing the selected item.
        while (SendDlgItemMessageA(d, 7109, LB_GETCOUNT, 0, 0) > 0) {
            SendDlgItemMessageA(d, 7109, LB_SETCURSEL, 0, 0);
            SendMessageA(d, WM_COMMAND, 7110, 0);
        }
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(0, ShowSecurityDialog(nullptr, 0));
    EXPECT_EQ(before, omtest::ReadFile(path));

    // Switches set for the super users go to the installation's key.
    svtest::DialogAnswerer switches("Security", [&](HWND d) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1120)));
        CheckDlgButton(d, 7112, BST_UNCHECKED);
        CheckDlgButton(d, 1120, BST_CHECKED);
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, ShowSecurityDialog(nullptr, 0));
    EXPECT_EQ(0, ReadStartSwitch());
    EXPECT_EQ(1, ReadStxSwitch());
    EXPECT_NE(std::string::npos, omtest::RegQuery("HKLM\\SOFTWARE\\Ombrel\\Sarvel\\Manager\\System").find("stx    REG_DWORD    0x1"));
    EXPECT_EQ(1, EveryoneIsSuperUser());
}

TEST_F(Login, OperatorsConfirmedWithoutSuperUsersKeepTheInstallAccount)
{
    // A file of the install account alone, as a first start leaves it.
    App().pswFile.reset();
    // With no file at the path, the new CLS_PswFile provides one with a single record, which the
    // next assertion confirms.
    DeleteFileA(path.c_str());
    App().pswFile.reset(new CLS_PswFile(CLS_String(path.c_str())));
    ASSERT_EQ(1u, Records().size());
    bool warned = false;
    svtest::DialogAnswerer set("Security", [&](HWND d) {
        auto add = NewOperator("OP", "op-pw", "Operator");
        SendMessageA(d, WM_COMMAND, 7111, 0);
        // Set up before OK is clicked, since the warning opens while that click is handled. It is
        // only a warning: the dialog still returns 1 and the operator is written.
        svtest::DialogAnswerer warning("Password warning", [&](HWND b) {
            warned = true;
            svtest::ClickDialogButton(b, IDOK);
        });
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, ShowSecurityDialog(nullptr, 1));
    EXPECT_TRUE(warned);
    const std::vector<psw::Record> r = Records();
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(1, r[0].flags) << "the install account stays while there is no super user";
    EXPECT_EQ("OP", r[1].initials);
    EXPECT_EQ(1, LogIn({{"IN", "inst-pw"}}));

    // A file that can only be read: CanWrite says so before any command opens the dialog.
    App().pswFile.reset();
    {
        // While this handle is held the file can be opened for reading only: the signature still
        // checks out, but CanWrite gives 0. The password file is released inside the block, before
        // the handle.
        sv::ScopedHandle reader(omtest::HoldForReading(path));
        App().pswFile.reset(new CLS_PswFile(CLS_String(path.c_str())));
        EXPECT_EQ(1, App().pswFile->CheckSignature());
        EXPECT_EQ(0, App().pswFile->CanWrite());
        App().pswFile.reset();
    }
}

// Initials and password are given but no name, so OK brings the error and leaves the operator
// dialog open. Cancelling it must add nothing: the three operators of the fixture remain, and
// cancelling the security dialog returns 0.
TEST_F(Login, OperatorDialogWantsEveryField)
{
    bool complained = false;
    svtest::DialogAnswerer set("Security", [&](HWND d) {
        svtest::DialogAnswerer edit("Operator", [&](HWND e) {
            SetDlgItemTextA(e, 7113, "AB");
            SetDlgItemTextA(e, 7114, "pw");
            svtest::DialogAnswerer box("PASSWORD ERROR", [&](HWND b) {
                complained = true;
                svtest::ClickDialogButton(b, IDOK);
            });
            svtest::ClickDialogButton(e, IDOK);
            EXPECT_TRUE(optest::OnDisplay(e)) << "stays open";
            svtest::ClickDialogButton(e, IDCANCEL);
        });
        SendMessageA(d, WM_COMMAND, 7111, 0);
        EXPECT_EQ(3u, ListItems(d).size() - 0) << "nothing added to the operators";
        svtest::ClickDialogButton(d, IDCANCEL);
    });
    EXPECT_EQ(0, ShowSecurityDialog(nullptr, 1));
    EXPECT_TRUE(complained);
}

}  // namespace
