// Identifiers of the scanner window's resources: pictures, the dialog template of
// each notebook page, and the controls on them. Shared by Varnokel.rc and the code.
#pragma once

#define IDI_VARNOKEL 1
#define IDB_RESULTS 10
#define IDB_LAMPS 11
#define IDB_WELCOME 12
#define IDB_STRIP 13
#define IDB_BANNER 14
#define IDB_HELP 15

// The dialog template of each notebook page; a page is named by it, and as a child of
// the main window it has it as its control id. The page table says which view owns it.
#define IDD_WELCOME 200
#define IDD_SCAN 201
#define IDD_CUSTOMIZE 202
#define IDD_RESTORE 203
#define IDD_UPDATEMAIN 204
#define IDD_UPDATEPROGRESS 205
#define IDD_UPDATESUCCESS 206
#define IDD_UPDATEFAILED 207
#define IDD_TOOLS 208
#define IDD_GETSUPPORT 209
#define IDD_DETECTIONDETAILS 210
#define IDD_SCANSCHEDULE 211
#define IDD_UPDATESETTINGS 212
#define IDD_HELP 213
#define IDD_ABOUT 220

// Main window: the left-hand links.
#define IDC_LABELSTATUS 300
#define IDC_SCANLABEL 301
#define IDC_CUSTOMIZELABEL 302
#define IDC_RESTORELABEL 303
#define IDC_LABELTOOLS 304
#define IDC_LABELOPTIONS 305
#define IDC_GETSUPPORTLABEL 306
#define IDC_UPDATEONLINELABEL 307
#define IDC_RUNFACEBOOKLABEL 308

// The heading of every page.
#define IDC_PAGEHEADING 1000

// Welcome page.
#define IDC_SCANPICTURE 1010
#define IDC_CUSTOMIZEPICTURE 1011
#define IDC_RESTOREPICTURE 1012
#define IDC_LABEL2 1013
#define IDC_LABEL11 1014
#define IDC_LABEL12 1015
#define IDC_LASTSCANCAPTION 1016
#define IDC_LASTSCANLABEL 1017
#define IDC_LASTUPDATECAPTION 1018
#define IDC_LASTUPDATELABEL 1019
#define IDC_DATABASECOUNTCAPTION 1020
#define IDC_DATABASECOUNTLABEL 1021

// Scan page (its heading is ScanStatusLabel).
#define IDC_SCANDESCLABEL 1030
#define IDC_RESULTSTREEVIEW 1031
#define IDC_PROGRESSBAR 1032
#define IDC_CURRENTITEMLABEL 1033
#define IDC_SCANNINGTIMELABEL 1034
#define IDC_CHECKALLLABEL 1035
#define IDC_UNCHECKALLLABEL 1036
#define IDC_SOLVELABEL 1037
#define IDC_EXPORTRESULTSLABEL 1038
#define IDC_FOUNDITEMSLABEL 1039
#define IDC_DONESCANTIMELABEL 1040
// Help links under the results: a problem the scan did not list, a false positive.
#define IDC_NOTLISTEDLABEL 1041
#define IDC_REPORTFPLABEL 1042

// Restore page.
#define IDC_RESTOREDESCLABEL 1050
#define IDC_BACKUPSLISTBOX 1051
#define IDC_UNDOBUTTON 1052
#define IDC_DELETEBUTTON 1053

// Detection details page.
#define IDC_THREATNAMECAPTION 1060
#define IDC_THREATNAMELABEL 1061
#define IDC_THREATTYPECAPTION 1062
#define IDC_THREATTYPELABEL 1063
#define IDC_SEVERITYCAPTION 1064
#define IDC_SEVERITYIMAGE 1065
#define IDC_SEVERITYDESCLABEL 1066
#define IDC_DESCRIPTIONCAPTION 1067
#define IDC_DESCRIPTIONLABEL 1068
#define IDC_RECOMMENDATIONSCAPTION 1069
#define IDC_RECOMMENDATIONSLABEL 1070
#define IDC_DETAILSRICHEDIT 1071
#define IDC_BACKTORESULTSLABEL 1072
#define IDC_SCANNINGINPROGRESSLABEL 1073

// The help, support, tools and update pages and the about box: 1500 to 1599 (the
// settings pages have 1100 to 1499).

// Update start page (its heading: "Welcome to the Database Update").
#define IDC_UPDATEWIZARDLABEL 1500
#define IDC_CLICKTOUPDATELABEL 1501
#define IDC_STARTINETUPDATELABEL 1502
#define IDC_CHANGEUPDATESETTINGSLABEL 1503

// Update progress, success and failure pages.
#define IDC_UPDATEWELCOMELABEL 1505
#define IDC_UPDATEPROGRESSBAR 1506
#define IDC_UPDATELOGMEMO 1507
#define IDC_UPDATECANCELBUTTON 1508
#define IDC_UPDATEUPTODATELABEL 1510
#define IDC_UPDATEADVICELABEL 1512
#define IDC_BEFORECONTACTINGLABEL 1513
#define IDC_CHECKCONNECTIONLABEL 1514
#define IDC_CHECKFIREWALLLABEL 1515

// Tools page: the nine tools' links and their descriptions, in order.
#define IDC_LABELTOOLS1 1520
#define IDC_TOOLSDESC1 1530

// Get support page. A "...LINE" is a sentence with a gap that its link fills.
#define IDC_SUPPORTINTROLABEL 1540
#define IDC_HELPFILELINE 1541
#define IDC_HELPFILELABEL 1542
#define IDC_SUPPORTTICKETLINE 1543
#define IDC_OPENSUPPORTTICKETLABEL 1544
#define IDC_TIPSHEADING 1545
#define IDC_HOWREGISTERLABEL 1546
#define IDC_HOWGETREFUNDLABEL 1547
#define IDC_CANTUPDATELABEL 1548
#define IDC_FEATURESHEADING 1549
#define IDC_LABEL39 1550
#define IDC_LABEL40 1551
#define IDC_LABEL41 1552
#define IDC_SUBMITLINE 1553
#define IDC_SUBMITSUPPORTTICKETLABEL 1554

// Help page: seven pictures and the seven links beside them, in order.
#define IDC_HELPPICTURE1 1560
#define IDC_LABEL4 1570
#define IDC_LABEL3 1571
#define IDC_LABEL6 1572
#define IDC_LABEL7 1573
#define IDC_LABEL10 1574
#define IDC_LABEL30 1575
#define IDC_LABEL32 1576

// The about box (its button is IDOK).
#define IDC_ABOUTICON 1580
#define IDC_ABOUTAPPNAME 1581
#define IDC_ABOUTVERSION 1582
#define IDC_ABOUTCOPYRIGHT 1583
#define IDC_ABOUTWARNING 1584
#define IDC_ABOUTWEB 1585

// The rest of a gap sentence, after its link: the sentence's id + this.
#define IDC_GAPTAIL_OFFSET 2000

// Tray menu.
#define IDM_OPEN 400
#define IDM_STARTSCAN 401
#define IDM_OPTIONS 402
#define IDM_WEBSITE 403
#define IDM_EXIT 404
