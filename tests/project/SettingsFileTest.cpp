#include "project/SettingsUnit.h"
#include "project/uAppSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

using namespace tarrow;

namespace {

const char* const GoldenLines[] = {
    "TarrowProjectsN=2",
    "TarrowProjects[1].ProjectName=Docs Mirror",
    "TarrowProjects[1].GroupName=Mirrors",
    "TarrowProjects[1].WebsiteURL=https://site/docs/",
    "TarrowProjects[1].WebsiteDomainAliases=alias-host;alias-host:8080",
    "TarrowProjects[1].OutputFolder={OutDir}\\{ProjectName}",
    "TarrowProjects[1].Overwrite=2",
    "TarrowProjects[1].RemoveScripts=0",
    "TarrowProjects[1].RemoveNoscripts=0",
    "TarrowProjects[1].RelativePathLinks=1",
    "TarrowProjects[1].IndexFile=index.html",
    "TarrowProjects[1].Checked=1",
    "TarrowProjects[1].Visible=1",
    "TarrowProjects[1].WebPages1=https://site/docs/",
    "TarrowProjects[1].WPExtractURLs1=3",
    "TarrowProjects[1].WebPages2=https://site/docs/news/",
    "TarrowProjects[1].WPExtractURLs2=0",
    "TarrowProjects[1].WebPagesN=2",
    "TarrowProjects[1].WebDocs1=https://site/files/",
    "TarrowProjects[1].WDOutFolders1=files",
    "TarrowProjects[1].WebDocsN=1",
    "TarrowProjects[1].ReplacePattern1=(\\d+)-(\\d+)",
    "TarrowProjects[1].ReplaceRule1=$2/$1",
    "TarrowProjects[1].ReplaceRulesN=1",
    "TarrowProjects[1].SuppressURLs1=/logout",
    "TarrowProjects[1].SuppressURLs2=?print=1",
    "TarrowProjects[1].SuppressURLsN=2",
    "TarrowProjects[2].ProjectName=Shop",
    "TarrowProjects[2].WebsiteURL=https://shop/",
    "TarrowProjects[2].OutputFolder=D:\\Export\\shop",
    "TarrowProjects[2].Overwrite=0",
    "TarrowProjects[2].RemoveScripts=1",
    "TarrowProjects[2].RemoveNoscripts=1",
    "TarrowProjects[2].RelativePathLinks=0",
    "TarrowProjects[2].BaseURL=https://mirror/shop/",
    "TarrowProjects[2].Checked=0",
    "TarrowProjects[2].Visible=0",
    "TarrowProjects[2].WebPagesN=0",
    "TarrowProjects[2].WebDocsN=0",
    "TarrowProjects[2].ReplaceRulesN=0",
    "TarrowProjects[2].SuppressURLsN=0",
    "GroupFilter=Mirrors",
    "OutDir=C:\\Sites",
};

QByteArray GoldenBytes() {
    QByteArray bytes("\xEF\xBB\xBF");
    for (const char* line : GoldenLines)
        bytes.append(line).append("\r\n");
    return bytes;
}

void BuildGoldenModel(TSettingsModel& M) {
    auto docs = std::make_unique<TWebsiteProject>();
    docs->SetProjectName(u"Docs Mirror"_s);
    docs->SetGroupName(u"Mirrors"_s);
    docs->SetWebsiteURL(u"https://site/docs/"_s);
    docs->SetDomainAliasesString(u"alias-host; alias-host:8080"_s);
    docs->SetOutputFolder(u"{OutDir}\\{ProjectName}"_s);
    docs->SetOverwrite(ofChanged);
    docs->SetRelativePathLinks(true);
    docs->SetIndexFile(u"index.html"_s);
    docs->SetChecked(true);
    docs->WebPages() << u"https://site/docs/"_s << u"https://site/docs/news/"_s;
    docs->WPExtractURLs().Add(3);
    docs->WPExtractURLs().Add(0);
    docs->WebDocuments() << u"https://site/files/"_s;
    docs->WDOutFolders() << u"files"_s;
    docs->ReplacePatterns() << u"(\\d+)-(\\d+)"_s;
    docs->ReplaceRules() << u"$2/$1"_s;
    docs->SuppressURLs() << u"/logout"_s << u"?print=1"_s;
    auto shop = std::make_unique<TWebsiteProject>();
    shop->SetProjectName(u"Shop"_s);
    shop->SetWebsiteURL(u"https://shop/"_s);
    shop->SetOutputFolder(u"D:\\Export\\shop"_s);
    shop->SetRemoveScripts(true);
    shop->SetRemoveNoscripts(true);
    shop->SetBaseURL(u"https://mirror/shop/"_s);
    M.Projects.AddProject(std::move(docs));
    M.Projects.AddProject(std::move(shop));
    M.GroupItems = GroupFilterItems(M.Projects);
    M.GroupIndex = FindGroupItem(M.GroupItems, u"Mirrors"_s);
    ApplyGroupFilter(M);
    M.OutDir = u"C:\\Sites"_s;
}

void ExpectSameProject(const TWebsiteProject& A, const TWebsiteProject& B) {
    EXPECT_EQ(A.ProjectName(), B.ProjectName());
    EXPECT_EQ(A.GroupName(), B.GroupName());
    EXPECT_EQ(A.WebsiteURL(), B.WebsiteURL());
    EXPECT_EQ(A.OutputFolder(), B.OutputFolder());
    EXPECT_EQ(A.Overwrite(), B.Overwrite());
    EXPECT_EQ(A.RemoveScripts(), B.RemoveScripts());
    EXPECT_EQ(A.RemoveNoscripts(), B.RemoveNoscripts());
    EXPECT_EQ(A.RelativePathLinks(), B.RelativePathLinks());
    EXPECT_EQ(A.CompletePages(), B.CompletePages());
    EXPECT_EQ(A.BaseURL(), B.BaseURL());
    EXPECT_EQ(A.IndexFile(), B.IndexFile());
    EXPECT_EQ(A.Connections(), B.Connections());
    EXPECT_EQ(A.Robots(), B.Robots());
    EXPECT_EQ(A.WaitMs(), B.WaitMs());
    EXPECT_EQ(A.Checked(), B.Checked());
    EXPECT_EQ(A.Visible(), B.Visible());
    EXPECT_EQ(A.WebPages(), B.WebPages());
    EXPECT_EQ(A.WPExtractURLs(), B.WPExtractURLs());
    EXPECT_EQ(A.WebDocuments(), B.WebDocuments());
    EXPECT_EQ(A.WDOutFolders(), B.WDOutFolders());
    EXPECT_EQ(A.ReplacePatterns(), B.ReplacePatterns());
    EXPECT_EQ(A.ReplaceRules(), B.ReplaceRules());
    EXPECT_EQ(A.WebsiteDomainAliases(), B.WebsiteDomainAliases());
    EXPECT_EQ(A.SuppressURLs(), B.SuppressURLs());
}

QByteArray ReadAll(const QString& APath) {
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString& APath, const QByteArray& AData) {
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(AData), AData.size());
}

// Loads a file made of the given lines (joined by CR LF) into a fresh model.
class SettingsFileTest : public ::testing::Test {
protected:
    QString Path() const { return Dir.filePath(QStringLiteral("tarrow.ini")); }
    void Load(const QByteArray& AContent) {
        WriteAll(Path(), AContent);
        Model = std::make_unique<TSettingsModel>();
        LoadSettings(*Model, Path());
    }
    void LoadLines(std::initializer_list<const char*> ALines) {
        QByteArray content;
        for (const char* line : ALines)
            content.append(line).append("\r\n");
        Load(content);
    }
    TWebsiteProject& Only() {
        EXPECT_EQ(Model->Projects.Count(), 1);
        return *Model->Projects.GetProject(0);
    }
    QTemporaryDir Dir;
    std::unique_ptr<TSettingsModel> Model;
};

} // namespace

TEST_F(SettingsFileTest, GoldenFileIsWrittenByteForByteAndReadBack) {
    TSettingsModel saved;
    BuildGoldenModel(saved);
    EXPECT_EQ(SaveSettings(saved, Path()), QString());
    EXPECT_EQ(ReadAll(Path()), GoldenBytes());

    TSettingsModel loaded;
    LoadSettings(loaded, Path());
    ASSERT_EQ(loaded.Projects.Count(), 2);
    for (int i = 0; i < 2; ++i)
        ExpectSameProject(*loaded.Projects.GetProject(i), *saved.Projects.GetProject(i));
    EXPECT_EQ(loaded.Projects.VisibleCount(), 1);
    EXPECT_EQ(loaded.GroupItems, QStringList({u"<All projects>"_s, u"Mirrors"_s}));
    EXPECT_EQ(loaded.GroupIndex, 1);
    EXPECT_EQ(loaded.OutDir, u"C:\\Sites"_s);

    // Saved again, the same bytes.
    SaveSettings(loaded, Path());
    EXPECT_EQ(ReadAll(Path()), GoldenBytes());
}

TEST_F(SettingsFileTest, CompletePagesKeyIsWrittenOnlyWhenOn) {
    // The golden file with the key right after the first project's RelativePathLinks.
    QByteArray withKey("\xEF\xBB\xBF");
    for (const char* line : GoldenLines) {
        withKey.append(line).append("\r\n");
        if (QByteArrayView(line) == "TarrowProjects[1].RelativePathLinks=1")
            withKey.append("TarrowProjects[1].CompletePages=1\r\n");
    }
    Load(withKey);
    ASSERT_EQ(Model->Projects.Count(), 2);
    EXPECT_TRUE(Model->Projects.GetProject(0)->CompletePages());
    EXPECT_FALSE(Model->Projects.GetProject(1)->CompletePages());
    SaveSettings(*Model, Path());
    EXPECT_EQ(ReadAll(Path()), withKey);

    // Switched off, the file is the one without the key, byte for byte.
    Model->Projects.GetProject(0)->SetCompletePages(false);
    SaveSettings(*Model, Path());
    EXPECT_EQ(ReadAll(Path()), GoldenBytes());

    LoadLines({"TarrowProjectsN=1", "TarrowProjects[1].ProjectName=P",
               "TarrowProjects[1].CompletePages=0"});
    EXPECT_FALSE(Only().CompletePages());
}

TEST_F(SettingsFileTest, ConnectionsAndProxyAreWrittenOnlyWhenSet) {
    // The golden file with the second project's connections before its check mark, and a proxy
    // after the output folder.
    QByteArray withKeys("\xEF\xBB\xBF");
    for (const char* line : GoldenLines) {
        if (QByteArrayView(line) == "TarrowProjects[2].Checked=0")
            withKeys.append("TarrowProjects[2].Connections=4\r\n");
        withKeys.append(line).append("\r\n");
    }
    withKeys.append("Proxy=socks5://me:s%40cret@proxy.lan:1080\r\n");
    Load(withKeys);
    ASSERT_EQ(Model->Projects.Count(), 2);
    EXPECT_EQ(Model->Projects.GetProject(0)->Connections(), 1);
    EXPECT_EQ(Model->Projects.GetProject(1)->Connections(), 4);
    EXPECT_EQ(Model->Proxy, u"socks5://me:s%40cret@proxy.lan:1080"_s); // kept as written
    SaveSettings(*Model, Path());
    EXPECT_EQ(ReadAll(Path()), withKeys);

    // Back to one connection and no proxy: the file without the keys, byte for byte.
    Model->Projects.GetProject(1)->SetConnections(1);
    Model->Proxy.clear();
    SaveSettings(*Model, Path());
    EXPECT_EQ(ReadAll(Path()), GoldenBytes());
}

TEST_F(SettingsFileTest, ConnectionsOutsideTheRangeAreClamped) {
    const struct {
        const char* Value; // nullptr: no line
        int Connections;
    } rows[] = {
        {nullptr, 1},       {"1", 1},  {"8", 8}, {"16", 16},  {"17", 16}, {"1000", 16},
        {"0", 1},           {"-5", 1}, {"", 1},  {"four", 1}, {"4x", 1},  {"99999999999", 16},
        {"-99999999999", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Value ? row.Value : "(none)");
        QByteArray line = "TarrowProjects[1].Connections=";
        line.append(row.Value ? row.Value : "");
        Load("TarrowProjectsN=1\r\nTarrowProjects[1].ProjectName=P\r\n" +
             (row.Value ? line + "\r\n" : QByteArray()));
        EXPECT_EQ(Only().Connections(), row.Connections);
    }
}

TEST_F(SettingsFileTest, AWaitOutsideTheRangeIsClamped) {
    const struct {
        const char* Value; // nullptr: no line
        int WaitMs;
    } rows[] = {
        {nullptr, 0}, {"0", 0}, {"250", 250}, {"3600000", 3600000},     {"3600001", 3600000},
        {"-5", 0},    {"", 0},  {"soon", 0},  {"99999999999", 3600000}, {"-99999999999", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Value ? row.Value : "(none)");
        QByteArray line = "TarrowProjects[1].WaitMs=";
        line.append(row.Value ? row.Value : "");
        Load("TarrowProjectsN=1\r\nTarrowProjects[1].ProjectName=P\r\n" +
             (row.Value ? line + "\r\n" : QByteArray()));
        EXPECT_EQ(Only().WaitMs(), row.WaitMs);
    }
}

TEST_F(SettingsFileTest, LineEndsAndMarkAreReadAlikeAndWrittenAsCrLfWithMark) {
    QByteArray lf = GoldenBytes().mid(3);
    lf.replace("\r\n", "\n");
    QByteArray cr = GoldenBytes();
    cr.replace("\r\n", "\r");
    QByteArray noFinalEnd = GoldenBytes();
    noFinalEnd.chop(2);
    for (const QByteArray& content : {lf, cr, noFinalEnd}) {
        Load(content);
        ASSERT_EQ(Model->Projects.Count(), 2);
        EXPECT_EQ(Model->OutDir, u"C:\\Sites"_s);
        EXPECT_EQ(Model->Projects.GetProject(0)->SuppressURLs().last(), u"?print=1"_s);
        SaveSettings(*Model, Path());
        EXPECT_EQ(ReadAll(Path()), GoldenBytes());
    }
    EXPECT_EQ(TAppSettings::DecodeLines("a\r\n\r\nb\n\rc\r"),
              QStringList({u"a"_s, u""_s, u"b"_s, u""_s, u"c"_s}));
    EXPECT_EQ(TAppSettings::DecodeLines("\xEF\xBB\xBF"), QStringList());
    EXPECT_EQ(TAppSettings::DecodeLines("\xEF\xBB\xBF\xEF\xBB\xBFx=1").front(),
              QString(QChar(0xFEFF)) + u"x=1"_s); // only one mark is skipped
}

TEST_F(SettingsFileTest, KeysAreReadAsWritten) {
    LoadLines({"tarrowprojectsn=1",
               "TARROWPROJECTS[1].PROJECTNAME=Blog",
               "TarrowProjects[1].RemoveScripts=true",
               "TarrowProjects[1].RemoveNoscripts=1",
               "TarrowProjects[1].Visible=no",
               "TarrowProjects[1].Overwrite=3",
               "TarrowProjects[1].Checked= 1",
               "TarrowProjects[1].WebsiteDomainAliases=;a ;;b",
               "TarrowProjects[1].WebPagesN=7",
               "TarrowProjects[1].WebPages1=u1",
               "TarrowProjects[1].WPExtractURLs1=yes",
               "TarrowProjects[1].WebPages2=u2",
               "TarrowProjects[1].WPExtractURLs2=YES",
               "TarrowProjects[1].WebPages3=u3",
               "TarrowProjects[1].WPExtractURLs3=no",
               "TarrowProjects[1].WebPages4=u4",
               "TarrowProjects[1].WebPages5=u5",
               "TarrowProjects[1].WPExtractURLs5=-5",
               "TarrowProjects[1].WebPages6=",
               "TarrowProjects[1].WPExtractURLs6=9",
               "TarrowProjects[1].WebPages7=u7",
               "TarrowProjects[1].WPExtractURLs7=$10",
               "TarrowProjects[1].WebPages8=beyond the count",
               "OutDir = C:\\Sites"});
    const TWebsiteProject& p = Only();
    EXPECT_EQ(p.ProjectName(), u"Blog"_s);
    EXPECT_FALSE(p.RemoveScripts());
    EXPECT_TRUE(p.RemoveNoscripts());
    EXPECT_TRUE(p.Visible());
    EXPECT_EQ(p.Overwrite(), ofNone);
    EXPECT_FALSE(p.Checked());
    EXPECT_EQ(p.DomainAliasesString(), u"a;b"_s);
    EXPECT_EQ(p.WebPages(), QStringList({u"u1"_s, u"u2"_s, u"u3"_s, u"u4"_s, u"u5"_s, u"u7"_s}));
    const int32_t depths[] = {1000, 1000, 0, 0, 0, 16};
    ASSERT_EQ(p.WPExtractURLs().Count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p.WPExtractURLs().GetValue(i), depths[i]) << i;
    EXPECT_EQ(Model->OutDir, QString()); // blanks around "=" belong to the name
}

TEST_F(SettingsFileTest, EntriesAreFetchedByNumber) {
    LoadLines({"TarrowProjectsN=3", "TarrowProjects[1].ProjectName=A",
               "TarrowProjects[2].WebsiteURL=no name", "TarrowProjects[3].ProjectName=C",
               "TarrowProjects[3].Visible=0", "TarrowProjects[3].Overwrite=1",
               "TarrowProjects[4].ProjectName=X", "TarrowProjects[1].WebDocsN=2",
               "TarrowProjects[1].WebDocs2=https://x/", "TarrowProjects[1].ReplaceRulesN=x",
               "TarrowProjects[1].ReplacePattern1=p", "OutDir=A", "OutDir=B"});
    ASSERT_EQ(Model->Projects.Count(), 2);
    const TWebsiteProject& a = *Model->Projects.GetProject(0);
    const TWebsiteProject& c = *Model->Projects.GetProject(1);
    EXPECT_EQ(c.ProjectName(), u"C"_s);
    EXPECT_FALSE(c.Visible());
    EXPECT_EQ(c.Overwrite(), ofAll);
    EXPECT_EQ(Model->Projects.VisibleCount(), 1);
    EXPECT_EQ(a.WebDocuments(), QStringList({u"https://x/"_s}));
    EXPECT_EQ(a.WDOutFolders(), QStringList({QString()}));
    EXPECT_TRUE(a.ReplacePatterns().isEmpty()); // an invalid count reads none
    EXPECT_EQ(Model->OutDir, u"B"_s);
}

// A count is no loop bound: huge and negative counts load what the entries present say.
TEST_F(SettingsFileTest, HugeCountsLoadOnlyTheEntriesPresent) {
    LoadLines({"TarrowProjectsN=2000000000", "TarrowProjects[1].ProjectName=First",
               "TarrowProjects[1].WebPagesN=2000000000", "TarrowProjects[1].WebPages3=p3",
               "TarrowProjects[1].WebPages1=p1", "TarrowProjects[1].WPExtractURLs3=2",
               "TarrowProjects[1].WebPages02=leading zero", "TarrowProjects[1].SuppressURLsN=99",
               "TarrowProjects[1].SuppressURLs70=s70", "TarrowProjects[1].SuppressURLs100=s100",
               "TarrowProjects[1].WebDocsN=2147483647", "TarrowProjects[1].WebDocs2147483647=d",
               "TarrowProjects[1].ReplaceRulesN=-3", "TarrowProjects[1].ReplacePattern1=p",
               "TarrowProjects[70].ProjectName=Seventy",
               "TarrowProjects[1999999999].ProjectName=Last",
               "TarrowProjects[2000000001].ProjectName=Beyond"});
    ASSERT_EQ(Model->Projects.Count(), 3);
    const TWebsiteProject& first = *Model->Projects.GetProject(0);
    EXPECT_EQ(first.WebPages(), QStringList({u"p1"_s, u"p3"_s}));
    EXPECT_EQ(first.WPExtractURLs().GetValue(1), 2);
    EXPECT_EQ(first.SuppressURLs(), QStringList({u"s70"_s}));
    EXPECT_EQ(first.WebDocuments(), QStringList({u"d"_s}));
    EXPECT_TRUE(first.ReplacePatterns().isEmpty());
    EXPECT_EQ(Model->Projects.GetProject(1)->ProjectName(), u"Seventy"_s);
    EXPECT_EQ(Model->Projects.GetProject(2)->ProjectName(), u"Last"_s);

    LoadLines({"TarrowProjectsN=-1", "TarrowProjects[1].ProjectName=A"});
    EXPECT_EQ(Model->Projects.Count(), 0);
}

TEST_F(SettingsFileTest, SavingLeavesOutEmptyEntriesAndNumbersWithoutGaps) {
    TSettingsModel m;
    auto p = std::make_unique<TWebsiteProject>();
    p->SetProjectName(u"P"_s);
    p->WebPages() << u"a"_s << QString() << u"c"_s;
    p->WPExtractURLs().Add(-1);
    p->WPExtractURLs().Add(5);
    p->WPExtractURLs().Add(7);
    p->SuppressURLs() << QString() << u"x"_s << QString() << u"y"_s;
    p->ReplacePatterns() << u"r"_s;
    p->ReplaceRules() << QString();
    p->WebDocuments() << u"d"_s << u"e"_s; // a parallel list that fell short
    p->WDOutFolders() << u"f"_s;
    m.Projects.AddProject(std::move(p));
    SaveSettings(m, Path());
    const QStringList lines = TAppSettings::DecodeLines(ReadAll(Path()));
    const QString prefix = u"TarrowProjects[1]."_s;
    auto has = [&](const char* ALine) { return lines.contains(prefix + QString::fromUtf8(ALine)); };
    EXPECT_TRUE(has("WebPages1=a") && has("WPExtractURLs1=-1"));
    EXPECT_TRUE(has("WebPages2=c") && has("WPExtractURLs2=7") && has("WebPagesN=2"));
    EXPECT_TRUE(has("SuppressURLs1=x") && has("SuppressURLs2=y") && has("SuppressURLsN=2"));
    EXPECT_TRUE(has("ReplacePattern1=r") && has("ReplaceRulesN=1"));
    EXPECT_TRUE(has("WebDocs2=e") && has("WebDocsN=2"));
    EXPECT_FALSE(lines.contains(prefix + u"ReplaceRule1="_s));
    EXPECT_FALSE(lines.contains(u"GroupFilter=<All projects>"_s));
    EXPECT_FALSE(lines.join(u'\n').contains(u"OutDir"_s));

    TSettingsModel back;
    LoadSettings(back, Path());
    const TWebsiteProject& q = *back.Projects.GetProject(0);
    EXPECT_EQ(q.WPExtractURLs().GetValue(0), 0); // -1 in memory reads back as 0
    EXPECT_EQ(q.ReplaceRules(), QStringList({QString()}));
    EXPECT_EQ(q.WDOutFolders(), QStringList({u"f"_s, QString()}));
}

TEST_F(SettingsFileTest, ALineBreakInsideAValueNeverBecomesAKey) {
    struct Row {
        const char* Group;
        const char* Saved;
    };
    const Row rows[] = {
        {"g\r\nTarrowProjects[1].RemoveScripts=1", "g TarrowProjects[1].RemoveScripts=1"},
        {"g\nTarrowProjects[1].RemoveScripts=1", "g TarrowProjects[1].RemoveScripts=1"},
        {"g\rTarrowProjects[1].RemoveScripts=1", "g TarrowProjects[1].RemoveScripts=1"},
        {"a\r\n\r\nb", "a  b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Group);
        TSettingsModel m;
        auto p = std::make_unique<TWebsiteProject>();
        p->SetProjectName(u"P"_s);
        p->SetGroupName(QString::fromUtf8(row.Group));
        m.Projects.AddProject(std::move(p));
        SaveSettings(m, Path());
        Load(ReadAll(Path()));
        EXPECT_FALSE(Only().RemoveScripts());
        EXPECT_EQ(Only().GroupName(), QString::fromUtf8(row.Saved));
    }
}

TEST_F(SettingsFileTest, BadBytesLoadWithoutHarm) {
    const QByteArray longValue(10 * 1024 * 1024, 'v');
    Load(QByteArray("TarrowProjectsN=2\r\nTarrowProjects[1].ProjectName=A\xFF\xC3(\r\n") +
         "no separator line\r\n" + QByteArray("TarrowProjects[2].ProjectName=B\0C\r\n", 35) +
         "TarrowProjects[2].WebsiteURL=" + longValue + "\r\n\0\0\0\r\n");
    ASSERT_EQ(Model->Projects.Count(), 2);
    EXPECT_EQ(Model->Projects.GetProject(0)->ProjectName(),
              u"A"_s + QChar(0xFFFD) + QChar(0xFFFD) + u"("_s);
    EXPECT_EQ(Model->Projects.GetProject(1)->ProjectName(), u"B"_s + QChar(0) + u"C"_s);
    EXPECT_EQ(Model->Projects.GetProject(1)->WebsiteURL().size(), longValue.size());
    // Written back, the NUL and the long line survive.
    SaveSettings(*Model, Path());
    Load(ReadAll(Path()));
    EXPECT_EQ(Model->Projects.GetProject(1)->ProjectName(), u"B"_s + QChar(0) + u"C"_s);
    EXPECT_EQ(Model->Projects.GetProject(1)->WebsiteURL().size(), longValue.size());
}

namespace {

// A text that gives the key a value other than a cleared project's.
QString SetText(const TProjectKey& AKey) {
    const TWebsiteProject cleared;
    for (const char* text : {"x", "2", "1", "0"}) {
        TWebsiteProject p;
        AKey.Read(p, QString::fromLatin1(text));
        if (AKey.Write(p) != AKey.Write(cleared))
            return QString::fromLatin1(text);
    }
    return QString();
}

// The key names of the saved project lines under APrefix, in file order.
QStringList SavedKeys(const QByteArray& AFile, const QByteArray& APrefix) {
    QStringList keys;
    for (const QByteArray& line : AFile.split('\n'))
        if (line.startsWith(APrefix))
            keys.append(QString::fromUtf8(line.mid(APrefix.size()).split('=').front()));
    return keys;
}

} // namespace

// Reads the key table itself, so a key added to it is covered here without more ado.
TEST_F(SettingsFileTest, EveryKeyOfTheTableIsSavedInItsPlaceAndReadBack) {
    auto project = std::make_unique<TWebsiteProject>();
    QStringList expected;
    for (const TProjectKey& key : TWebsiteProject::Keys()) {
        SCOPED_TRACE(key.Name);
        const QString text = SetText(key);
        ASSERT_FALSE(text.isEmpty());
        key.Read(*project, text);
        expected.append(QString::fromLatin1(key.Name));
    }
    for (const TProjectEntries& list : TWebsiteProject::EntryKeys()) {
        list.Add(*project, u"entry"_s, u"2"_s);
        expected.append(QString::fromLatin1(list.Name) + u"1"_s);
        if (list.Partner != nullptr)
            expected.append(QString::fromLatin1(list.Partner) + u"1"_s);
        expected.append(QString::fromLatin1(list.Count));
    }
    const TWebsiteProject saved = *project;
    TSettingsModel m;
    m.Projects.AddProject(std::move(project));
    SaveSettings(m, Path());
    EXPECT_EQ(SavedKeys(ReadAll(Path()), "TarrowProjects[1]."), expected);
    Load(ReadAll(Path()));
    EXPECT_TRUE(Only() == saved);

    // A cleared project writes no key that is written only when set.
    auto plain = std::make_unique<TWebsiteProject>();
    plain->SetProjectName(u"P"_s);
    TSettingsModel m2;
    m2.Projects.AddProject(std::move(plain));
    SaveSettings(m2, Path());
    const QStringList written = SavedKeys(ReadAll(Path()), "TarrowProjects[1].");
    for (const TProjectKey& key : TWebsiteProject::Keys()) {
        SCOPED_TRACE(key.Name);
        EXPECT_FALSE(key.OnlyWhenSet && written.contains(QString::fromLatin1(key.Name)));
    }
    for (const TProjectEntries& list : TWebsiteProject::EntryKeys()) {
        SCOPED_TRACE(list.Count);
        EXPECT_NE(list.OnlyWhenSet, written.contains(QString::fromLatin1(list.Count)));
    }
}

TEST_F(SettingsFileTest, TheExampleSettingsSaveAsTheyWereWritten) {
    const QByteArray example = ReadAll(QStringLiteral(TARROW_EXAMPLES_DIR "/demo-tarrow.ini.in"));
    ASSERT_FALSE(example.startsWith("<unreadable>"));
    Load(example);
    ASSERT_EQ(Model->Projects.Count(), 1);
    SaveSettings(*Model, Path());
    QByteArray expected("\xEF\xBB\xBF");
    for (const QByteArray& line : example.split('\n'))
        if (!line.isEmpty())
            expected.append(line).append("\r\n");
    EXPECT_EQ(ReadAll(Path()), expected);
}

#ifdef Q_OS_UNIX
TEST_F(SettingsFileTest, ANewFileIsPrivateAndAnExistingFileKeepsItsMode) {
    auto mode = [](const QString& APath) {
        struct stat st {};
        return ::stat(QFile::encodeName(APath).constData(), &st) == 0 ? st.st_mode & 07777 : 0U;
    };
    // Whatever the umask would allow, a file the program creates is its owner's alone.
    struct OpenUmask {
        mode_t Old = ::umask(0);
        ~OpenUmask() { ::umask(Old); }
    } openUmask;
    TSettingsModel m;
    BuildGoldenModel(m);
    SaveSettings(m, Path());
    EXPECT_EQ(mode(Path()), 0600U);
    SaveSettings(m, Path());
    EXPECT_EQ(mode(Path()), 0600U);

    const QString shared = Dir.filePath(QStringLiteral("shared.ini"));
    WriteAll(shared, "OutDir=x\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0640), 0);
    SaveSettings(m, shared);
    EXPECT_EQ(mode(shared), 0640U);
    EXPECT_EQ(ReadAll(shared), GoldenBytes());
}
#endif
