// One working copy holding every status svn reports, made with real svn.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "marking/marking.hpp"

#include "tests/support/svn_fixture.hpp"

namespace quibel::test {

// Names that would forge or break a line of svn's text form.
inline const std::string kNewlineName = "evil\n?       precious.c";
inline const std::string kCrName = "cr\r";
inline const std::string kMarkupName = "a & b <c>.txt";
inline const std::string kNonAsciiName = "m\xc3\xbcller \xc3\xa9.txt";

struct EveryStatusCopy {
    std::string url;  // the repository's trunk
    std::string wc;
};

// The working copy "wc": precious.c modified (the forged line's victim),
// text+props, props only, a folder's props, text, property and text+property
// conflicts, a tree conflict, added with history, replaced, deleted, missing,
// obstructed, ignored, unversioned, locked (a lock token), switched, in a
// changelist, out of date against a commit from a second copy, and names with
// a blank, a newline, a CR, markup characters and non-ASCII letters.
inline EveryStatusCopy MakeEveryStatusCopy(SvnSandbox& sandbox) {
    const std::string url = sandbox.CreateRepository("repo", {{"trunk/precious.c", "p\n"},
                                                              {"trunk/both.c", "b\n"},
                                                              {"trunk/props.c", "p\n"},
                                                              {"trunk/dir/inner.c", "i\n"},
                                                              {"trunk/text.c", "t\n"},
                                                              {"trunk/propc.c", "p\n"},
                                                              {"trunk/textprop.c", "t\n"},
                                                              {"trunk/tree.c", "t\n"},
                                                              {"trunk/replaced.c", "r\n"},
                                                              {"trunk/deleted.c", "d\n"},
                                                              {"trunk/missing.c", "m\n"},
                                                              {"trunk/obstructed.c", "o\n"},
                                                              {"trunk/locked.c", "l\n"},
                                                              {"trunk/listed.c", "c\n"},
                                                              {"trunk/stale.c", "s\n"},
                                                              {"trunk/with blank.c", "w\n"},
                                                              {"trunk/sub/s.c", "s\n"},
                                                              {"branch/sub/s.c", "s\n"}});
    const std::string trunk = url + "/trunk";
    const std::string wc = sandbox.Checkout(trunk, "wc");
    const std::string other = sandbox.Checkout(trunk, "other");
    WriteFile(other + "/text.c", "theirs\n");
    WriteFile(other + "/textprop.c", "theirs\n");
    sandbox.Svn({"propset", "-q", "k", "theirs", "propc.c", "textprop.c"}, other);
    sandbox.Svn({"delete", "-q", "tree.c"}, other);
    WriteFile(other + "/stale.c", "newer\n");
    sandbox.Svn({"commit", "-q", "-m", "from the other copy"}, other);

    WriteFile(wc + "/text.c", "mine\n");
    WriteFile(wc + "/textprop.c", "mine\n");
    sandbox.Svn({"propset", "-q", "k", "mine", "propc.c", "textprop.c"}, wc);
    WriteFile(wc + "/tree.c", "mine\n");
    sandbox.Svn({"update", "-q", "--accept", "postpone", "text.c", "propc.c", "textprop.c", "tree.c"}, wc);

    WriteFile(wc + "/precious.c", "changed\n");
    WriteFile(wc + "/both.c", "changed\n");
    WriteFile(wc + "/with blank.c", "changed\n");
    sandbox.Svn({"propset", "-q", "k", "v", "both.c", "props.c", "dir"}, wc);
    sandbox.Svn({"copy", "-q", "both.c", "copied.c"}, wc);
    sandbox.Svn({"delete", "-q", "replaced.c"}, wc);
    WriteFile(wc + "/replaced.c", "again\n");
    sandbox.Svn({"add", "-q", "replaced.c"}, wc);
    sandbox.Svn({"delete", "-q", "deleted.c"}, wc);
    RunProgram({"rm", wc + "/missing.c", wc + "/obstructed.c"});
    RunProgram({"mkdir", wc + "/obstructed.c"});
    sandbox.Svn({"propset", "-q", "svn:ignore", "*.log", "."}, wc);
    WriteFile(wc + "/build.log", "ignored\n");
    sandbox.Svn({"lock", "-q", "locked.c"}, wc);
    WriteFile(wc + "/listed.c", "changed\n");
    sandbox.Svn({"changelist", "-q", "later", "listed.c"}, wc);
    sandbox.Svn({"switch", "-q", "--ignore-ancestry", url + "/branch/sub", "sub"}, wc);
    for (const std::string& name : {std::string("new file.txt"), kNewlineName, kCrName, kMarkupName, kNonAsciiName})
        WriteFile(wc + "/" + name, "unversioned\n");
    return {trunk, wc};
}

struct MarkSelection {
    MarkKind kind;
    std::set<std::string> selected;
};

// What each Mark kind selects in that copy's folder.
inline std::vector<MarkSelection> EveryStatusSelections() {
    return {
        {MarkKind::Modified,
         {"precious.c", "both.c", "props.c", "dir", "tree.c", "copied.c", "replaced.c", "listed.c", "with blank.c"}},
        {MarkKind::Conflicts, {"text.c", "propc.c", "textprop.c", "tree.c"}},
        {MarkKind::OutOfDate, {"stale.c"}},
        // The name holding a newline and a forged status line selects itself,
        // never the versioned precious.c it names.
        {MarkKind::NotInRepository,
         {"new file.txt", kNewlineName, kCrName, kMarkupName, kNonAsciiName, "text.c.mine", "text.c.r1", "text.c.r2",
          "propc.c.prej", "textprop.c.mine", "textprop.c.prej", "textprop.c.r1", "textprop.c.r2"}},
    };
}

}  // namespace quibel::test
