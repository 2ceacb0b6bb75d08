/*
 * Exercises the XML settings class through a store whose root element is ROOT and whose keys are
 * elements below it. Tests write values, compare the whole saved text, and load it into a second
 * store to see that nothing is lost. A listener registered under a key is called as that key's
 * text changes, or, between BeginUpdate and EndUpdate, once when the bracket ends. The remaining
 * tests cover what loading accepts, how it finds the encoding and what it refuses.
 */
#include "settings/XmlSettings.h"

#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace pelto {
namespace {

// Moves documents in and out as strings through the base's stream calls, so that layouts can be
// compared character by character. Without a document Text gives an empty string.
class TTestStore : public TXMLSettings {
  public:
    TTestStore() : TXMLSettings("ROOT") {}
    using TXMLSettings::LoadFromFile;
    using TXMLSettings::SaveToFile;

    std::string Text() const {
        std::ostringstream out;
        SaveToStream(out);
        return out.str();
    }
    bool LoadText(const std::string& Text) {
        std::istringstream in(Text);
        return LoadFromStream(in);
    }
};

// Records what a listener saw.
class TWatcher : public TObject {
  public:
    // Key is only what OnChange reads back; the key it is registered under is given to
    // AddListener. The store must outlive the watcher.
    TWatcher(TTestStore& Store, std::string Key = "A") : FStore(Store), FKey(std::move(Key)) {}

    // The call is recorded before Action runs, so it counts even when Action throws.
    void OnChange(TObject* Sender) {
        ++Calls;
        LastSender = Sender;
        Seen.push_back(FStore.GetString(FKey));
        if (Action)
            Action();
    }
    // Builds a new value at each call. Values for the same object and method compare equal, which
    // is how RemoveListener finds what AddListener was given.
    TNotifyMethod Event() { return TNotifyMethod(this, &TWatcher::OnChange); }

    int Calls = 0;
    TObject* LastSender = nullptr;
    // The text each call found under FKey: the old one for a direct change, the new one when a
    // bracket ends.
    std::vector<std::string> Seen;
    std::function<void()> Action;

  private:
    TTestStore& FStore;
    std::string FKey;
};

// Gives each test a document with an empty root, since a store without a document ignores writes.
class XmlSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { FStore.InitEmpty(); }
    TTestStore FStore;
};

TEST(XmlSettingsNoDocument, ReadsEmptyAndIgnoresWrites) {
    TTestStore store;
    TWatcher watcher(store);
    store.AddListener("A", watcher.Event());
    store.SetString("A", "x", true);
    store.SetAttribute("A", "at", "v", true);
    EXPECT_FALSE(store.HasDocument());
    EXPECT_FALSE(store.KeyExists("A"));
    EXPECT_EQ(store.GetString("A"), "");
    EXPECT_EQ(store.GetInteger("A"), 0);
    EXPECT_EQ(store.GetDouble("A"), 0);
    EXPECT_FALSE(store.GetBoolean("A"));
    EXPECT_EQ(store.Text(), "");
    EXPECT_EQ(watcher.Calls, 0);
}

TEST_F(XmlSettingsTest, NewDocumentIsIndentedWithoutDeclaration) {
    FStore.SetString("A", "x", true);
    FStore.SetString("B", "", true);
    FStore.SetString("C", "<&>\"", true);
    // Only <, > and & are escaped in text; the quote stays as it is. An empty value in a new
    // document is written with a space, as <B />, while a loaded file gets <A/>.
    EXPECT_EQ(FStore.Text(), "<ROOT>\n  <A>x</A>\n  <B />\n  <C>&lt;&amp;&gt;\"</C>\n</ROOT>\n");
}

TEST_F(XmlSettingsTest, TypedValuesRoundTrip) {
    FStore.SetInteger("I", -12, true);
    FStore.SetDouble("D", 1.5, true);
    FStore.SetBoolean("B", true, true);
    // XML 1.0 does not allow the character 0x01 in a file as such, yet the value must survive
    // saving and loading.
    FStore.SetString("S", "line\none\x01", true);
    EXPECT_EQ(FStore.GetString("D"), "1.5");
    EXPECT_EQ(FStore.GetString("B"), "True");

    TTestStore reloaded;
    ASSERT_TRUE(reloaded.LoadText(FStore.Text()));
    EXPECT_EQ(reloaded.GetInteger("I"), -12);
    EXPECT_DOUBLE_EQ(reloaded.GetDouble("D"), 1.5);
    EXPECT_TRUE(reloaded.GetBoolean("B"));
    EXPECT_EQ(reloaded.GetString("S"), "line\none\x01");
}

TEST_F(XmlSettingsTest, AbsentKeyIsCreatedOnlyWhenAsked) {
    TWatcher watcher(FStore);
    FStore.AddListener("A", watcher.Event());
    const std::string before = FStore.Text();
    // The last argument says whether an absent key may be created. With false the write is dropped
    // without a notice.
    FStore.SetString("A", "x", false);
    EXPECT_EQ(FStore.Text(), before);
    EXPECT_FALSE(FStore.KeyExists("A"));
    EXPECT_EQ(watcher.Calls, 0);

    // Keys that would not make an element are never created: the file must stay loadable.
    for (const char* bad : {"", "a b", "1a", "a<b", "a/b"})
        FStore.SetString(bad, "x", true);
    EXPECT_EQ(FStore.Text(), before);
}

TEST_F(XmlSettingsTest, ChangeNoticesFollowTheStoredText) {
    TWatcher watcher(FStore);
    FStore.AddListener("A", watcher.Event());

    // An absent key reads as an empty text, so storing "" changes no value even though the element
    // is new.
    FStore.SetString("A", "", true); // created empty: nothing changed
    EXPECT_TRUE(FStore.KeyExists("A"));
    EXPECT_EQ(watcher.Calls, 0);

    FStore.SetString("A", "ABC", true);
    EXPECT_EQ(watcher.Calls, 1);
    EXPECT_EQ(watcher.Seen.back(), ""); // called before the new text is stored
    EXPECT_EQ(watcher.LastSender, &FStore);

    FStore.SetString("A", "abc", true); // letter case only: stored, not announced
    EXPECT_EQ(FStore.GetString("A"), "abc");
    EXPECT_EQ(watcher.Calls, 1);

    FStore.SetString("A", "abd", false);
    EXPECT_EQ(watcher.Calls, 2);
}

TEST_F(XmlSettingsTest, ListenersAreKeyedAndComparedByMethodAndObject) {
    TWatcher first(FStore), second(FStore);
    FStore.AddListener("A", first.Event());
    FStore.AddListener("A", first.Event()); // equal: not added twice
    FStore.AddListener("A", second.Event());
    // If case were ignored, this would be a duplicate of the line before and second would still be
    // called just once; the store must at least not call it twice.
    FStore.AddListener("a", second.Event()); // keys are case-sensitive

    FStore.SetString("A", "x", true);
    EXPECT_EQ(first.Calls, 1);
    EXPECT_EQ(second.Calls, 1);

    FStore.RemoveListener("A", first.Event());
    FStore.RemoveListener("B", second.Event()); // not registered there: no effect
    FStore.SetString("A", "y", true);
    EXPECT_EQ(first.Calls, 1);
    EXPECT_EQ(second.Calls, 2);
}

TEST_F(XmlSettingsTest, ListenerMayRemoveListenersWhileCalled) {
    TWatcher first(FStore), second(FStore);
    // Both removals happen while the store is going through the listeners of A, so that walk must
    // not depend on entries that are now gone.
    first.Action = [&] {
        FStore.RemoveListener("A", first.Event());
        FStore.RemoveListener("A", second.Event());
    };
    FStore.AddListener("A", first.Event());
    FStore.AddListener("A", second.Event());
    FStore.SetString("A", "x", true);
    EXPECT_EQ(first.Calls, 1);
    EXPECT_EQ(second.Calls, 0); // removed before its turn: its owner may be gone
}

TEST_F(XmlSettingsTest, BracketDeliversEachListenerOnceAtTheEnd) {
    TWatcher both(FStore), onlyB(FStore, "B");
    FStore.AddListener("A", both.Event());
    FStore.AddListener("B", both.Event());
    FStore.AddListener("B", onlyB.Event());

    FStore.BeginUpdate();
    // The queue holds listeners, not keys: two changed keys give the watcher both a single call. C
    // has no listener and adds nothing.
    FStore.SetString("A", "1", true);
    FStore.SetString("B", "2", true);
    FStore.SetString("C", "3", true);
    EXPECT_EQ(both.Calls, 0);
    FStore.EndUpdate();

    EXPECT_EQ(both.Calls, 1);
    EXPECT_EQ(both.Seen.back(), "1"); // after all new texts are stored
    EXPECT_EQ(onlyB.Calls, 1);
    EXPECT_EQ(onlyB.Seen.back(), "2");

    FStore.EndUpdate(); // without BeginUpdate: nothing
    EXPECT_EQ(both.Calls, 1);
    FStore.SetString("A", "9", true); // update mode is off again
    EXPECT_EQ(both.Calls, 2);
}

TEST_F(XmlSettingsTest, BracketsDoNotNest) {
    TWatcher watcher(FStore);
    FStore.AddListener("A", watcher.Event());
    FStore.BeginUpdate();
    FStore.SetString("A", "1", true);
    try {
        FStore.BeginUpdate();
        FAIL() << "nested BeginUpdate accepted";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "BeginUpdate already called");
    }
    FStore.EndUpdate(); // the running bracket is intact
    EXPECT_EQ(watcher.Calls, 1);
}

TEST_F(XmlSettingsTest, ChangesDuringDeliveryAreDropped) {
    TWatcher a(FStore), b(FStore, "B");
    // This write runs inside EndUpdate. The text of B is stored, but b was not queued when the
    // bracket ended and is not told.
    a.Action = [&] { FStore.SetString("B", "changed by a", true); };
    FStore.AddListener("A", a.Event());
    FStore.AddListener("B", b.Event());

    FStore.BeginUpdate();
    FStore.SetString("A", "1", true);
    FStore.EndUpdate();
    EXPECT_EQ(a.Calls, 1);
    EXPECT_EQ(b.Calls, 0);
    EXPECT_EQ(FStore.GetString("B"), "changed by a");
}

TEST_F(XmlSettingsTest, ListenerRemovedDuringDeliveryIsNotCalled) {
    TWatcher a(FStore), b(FStore, "B");
    // Both listeners are queued when the bracket ends and a has its turn first, so the removal
    // must take b out of the queue as well.
    a.Action = [&] { FStore.RemoveListener("B", b.Event()); };
    FStore.AddListener("A", a.Event());
    FStore.AddListener("B", b.Event());

    FStore.BeginUpdate();
    FStore.SetString("A", "1", true);
    FStore.SetString("B", "2", true);
    FStore.EndUpdate();
    EXPECT_EQ(a.Calls, 1);
    EXPECT_EQ(b.Calls, 0);
}

TEST_F(XmlSettingsTest, ThrowingListenerEndsTheBracket) {
    TWatcher a(FStore), b(FStore, "B");
    a.Action = [] { throw std::runtime_error("listener failed"); };
    FStore.AddListener("A", a.Event());
    FStore.AddListener("B", b.Event());

    FStore.BeginUpdate();
    FStore.SetString("A", "1", true);
    FStore.SetString("B", "2", true);
    EXPECT_THROW(FStore.EndUpdate(), std::runtime_error);

    // The queue is gone and update mode is off: nothing stale arrives later.
    a.Action = nullptr;
    // An empty bracket would deliver anything still queued, and BeginUpdate would throw if the old
    // bracket were still open. The write after it calls a directly, which makes its second call.
    FStore.BeginUpdate();
    FStore.EndUpdate();
    EXPECT_EQ(b.Calls, 0);
    FStore.SetString("A", "3", true);
    EXPECT_EQ(a.Calls, 2);
}

TEST_F(XmlSettingsTest, AttributesOnlyOnExistingKeys) {
    FStore.SetAttribute("A", "at", "1", true);
    EXPECT_FALSE(FStore.KeyExists("A"));

    FStore.SetString("A", "x", true);
    // The flag applies to the attribute here: false does not add an absent one, but the later call
    // with false does change "1" to "2". The key itself is not created even with true.
    FStore.SetAttribute("A", "at", "1", false);
    EXPECT_EQ(FStore.Text().find("at="), std::string::npos);
    FStore.SetAttribute("A", "at", "1", true);
    FStore.SetAttribute("A", "at", "2", false);
    EXPECT_NE(FStore.Text().find("<A at=\"2\">x</A>"), std::string::npos);
}

TEST(XmlSettingsLoad, KeepsTheLayoutOfAFile) {
    const std::string file = "<?xml version=\"1.0\"?>\n<!-- mine -->\n<ROOT>\n\t<A>1</A>\n"
                             "\t<B  at='v'>two</B>\n</ROOT>\n";
    TTestStore store;
    ASSERT_TRUE(store.LoadText(file));
    EXPECT_EQ(store.GetString("B"), "two");
    // Comment, declaration and tabs are kept. Inside a tag the spacing and quotes are made
    // uniform, so B loses its double space and its single quotes.
    EXPECT_EQ(store.Text(), "<?xml version=\"1.0\"?>\n<!-- mine -->\n<ROOT>\n\t<A>1</A>\n"
                            "\t<B at=\"v\">two</B>\n</ROOT>\n");

    store.SetString("C", "3", true); // on a line of its own, indented as the keys before it
    EXPECT_NE(store.Text().find("\t<B at=\"v\">two</B>\n\t<C>3</C>\n</ROOT>\n"), std::string::npos);
    store.SetString("A", "", true); // emptied, the element stays
    EXPECT_NE(store.Text().find("\t<A/>\n"), std::string::npos);
}

// Whatever the file held, a key added later never shares the line of another tag.
TEST(XmlSettingsLoad, AddsAKeyOnALineOfItsOwn) {
    // The new key copies the indentation of the keys before it, four spaces in the fourth row, and
    // uses two where there is none to copy. In the one-line file A stays where it is, and the
    // closing tag moves to its own line.
    const struct {
        const char* File;
        const char* Saved;
    } cases[] = {
        {"<ROOT><A>1</A></ROOT>", "<ROOT><A>1</A>\n  <C>3</C>\n</ROOT>\n"},
        {"<ROOT/>", "<ROOT>\n  <C>3</C>\n</ROOT>\n"},
        {"<ROOT>\n</ROOT>", "<ROOT>\n  <C>3</C>\n</ROOT>\n"},
        {"<ROOT>\n    <A>1</A>\n</ROOT>", "<ROOT>\n    <A>1</A>\n    <C>3</C>\n</ROOT>\n"},
        {"<ROOT>\n  <A>1</A>\n  <!-- c -->\n</ROOT>",
         "<ROOT>\n  <A>1</A>\n  <!-- c -->\n  <C>3</C>\n</ROOT>\n"},
    };
    for (const auto& c : cases) {
        TTestStore store;
        ASSERT_TRUE(store.LoadText(c.File)) << c.File;
        store.SetString("C", "3", true);
        store.SetString("C", "3", true); // an existing key adds no line
        EXPECT_EQ(store.Text(), c.Saved) << c.File;
        TTestStore reloaded;
        ASSERT_TRUE(reloaded.LoadText(store.Text()));
        EXPECT_EQ(reloaded.GetString("C"), "3");
    }
}

TEST(XmlSettingsLoad, DetectsTheEncoding) {
    const std::string utf8 = "<ROOT><A>Slovenščina</A></ROOT>";
    std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
    // Pairing each byte with a zero makes valid UTF-16 for ASCII only, hence the plain
    // "Slovenscina".
    for (char c : std::string("<ROOT><A>Slovenscina</A></ROOT>")) {
        utf16le += c, utf16le += '\0';
        utf16be += '\0', utf16be += c;
    }
    // Byte 0xE7 is ç in ISO-8859-1. The literal is split because the a after it would be read as
    // another hex digit.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ROOT><A>Fran\xE7"
                               "ais</A></ROOT>";
    const struct {
        std::string File;
        std::string Expected;
    } cases[] = {
        {utf8, "Slovenščina"},
        {"\xEF\xBB\xBF" + utf8, "Slovenščina"},
        {utf16le, "Slovenscina"},
        {utf16be, "Slovenscina"},
        {latin1, "Français"},
        // Other attributes are dropped, lest the parser take the encoding from them when
        // the file is read again.
        {"<?xml version=\"1.0\" xencoding=\"ISO-8859-1\"?><ROOT><A>Fran\xE7"
         "ais</A></ROOT>",
         "Français"},
        {"<?xml version=\"encoding='ISO-8859-1'\"?><ROOT><A>Fran\xE7"
         "ais</A></ROOT>",
         "Français"},
        {"<?xml version=\"1.0\" standalone=\"encoding='ISO-8859-1'\"?><ROOT><A>Fran\xE7"
         "ais</A>"
         "</ROOT>",
         "Français"},
    };
    for (const auto& c : cases) {
        TTestStore store;
        ASSERT_TRUE(store.LoadText(c.File)) << c.Expected;
        EXPECT_EQ(store.GetString("A"), c.Expected);
        // Written back as UTF-8, and read back the same.
        TTestStore again;
        // ç is saved as the bytes C3 A7. If the saved declaration still led the parser to
        // ISO-8859-1, they would come back as two characters.
        ASSERT_TRUE(again.LoadText(store.Text()));
        EXPECT_EQ(again.GetString("A"), c.Expected) << store.Text();
    }
}

TEST(XmlSettingsLoad, RefusesWhatIsNotOurs) {
    std::string nested = "<ROOT>";
    for (int i = 0; i < 100000; ++i)
        nested += "<x>";
    // Well formed apart from its 9 MiB value, so it is refused for size alone.
    const std::string huge =
        "<ROOT><A>" + std::string(size_t{9} * 1024 * 1024, 'x') + "</A></ROOT>";
    // The binary row passes its length, as the text would otherwise end at the first zero byte.
    const struct {
        const char* Name;
        std::string File;
    } cases[] = {
        {"empty", ""},
        {"another root", "<OTHER><A>1</A></OTHER>"},
        {"root in other case", "<root><A>1</A></root>"},
        {"malformed", "<ROOT><A>1</B></ROOT>"},
        {"unclosed", "<ROOT><A>1"},
        {"binary", std::string("\x00\x01\xFF\xFE\x00", 5)},
        {"deeply nested, unclosed", nested},
        {"huge", huge},
        {"angle brackets", std::string(200000, '<')},
    };
    for (const auto& c : cases) {
        TTestStore store;
        // Without a document to begin with, the HasDocument check below would hold even if a
        // failed load left the old one in place.
        store.InitEmpty();
        EXPECT_FALSE(store.LoadText(c.File)) << c.Name;
        EXPECT_FALSE(store.HasDocument()) << c.Name; // the previous document is gone too
    }
}

TEST(XmlSettingsLoad, DeepButWellFormedFileLoads) {
    // Nests as deep as the unclosed file refused above, so depth alone is no ground for refusal.
    // Loading and saving must both cope with 100000 levels.
    std::string file = "<ROOT><A>1</A>";
    for (int i = 0; i < 100000; ++i)
        file += "<x>";
    for (int i = 0; i < 100000; ++i)
        file += "</x>";
    file += "</ROOT>";
    TTestStore store;
    ASSERT_TRUE(store.LoadText(file));
    EXPECT_EQ(store.GetString("A"), "1");
    TTestStore again;
    ASSERT_TRUE(again.LoadText(store.Text()));
    EXPECT_EQ(again.GetString("A"), "1");
}

TEST(XmlSettingsLoad, FileThatCannotBeOpenedIsRaised) {
    test::TempFolder temp;
    TTestStore store;
    // Refused content makes a load return false, but a file that cannot be opened throws.
    EXPECT_THROW(store.LoadFromFile(temp.Path() + "/missing.xml"), std::system_error);
}

} // namespace
} // namespace pelto
