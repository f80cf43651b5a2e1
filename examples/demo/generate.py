#!/usr/bin/env python3
"""Writes the generated part of the demo dataset: the CLERK screen
(screens.csv) and 300 profiles with their versions, comments and activity
(profiles.csv, versions.csv, comments.csv, activity.csv). Deterministic:
run it again after a change and commit the CSV files it writes."""
import calendar
import random

rng = random.Random(1994)

USERS = ["ABAKER", "CWRIGHT", "DCHEN", "EFISCHER", "GMORENO", "HNAKAMUR", "JOCONNOR",
         "LROSSI", "MPATEL", "TKOWALSK"]
CLIENTS = {"ACME": [101, 102], "GLOBEX": [201, 202], "INITECH": [301],
           "STARK": [401, 402], "UMBRELLA": [501]}
KINDS = {  # type: (application, sample files, titles)
    "MEMO": ("WORD", ["memo-budget.txt", "memo-travel.txt", "memo-office.txt"],
             ["Budget for the coming quarter", "Travel bookings", "Office move",
              "Holiday rota", "New telephone system", "Parking arrangements"]),
    "LETTER": ("WORD", ["letter-client.txt", "letter-followup.txt"],
               ["Proposal for the next stage", "Confirmation of dates", "Reply to enquiry",
                "Engagement letter", "Request for documents"]),
    "CONTRACT": ("WORD", ["contract-service.txt", "contract-lease.txt"],
                 ["Service agreement", "Lease of premises", "Supply contract",
                  "Licence agreement", "Joint venture agreement"]),
    "REPORT": ("EDITOR", ["report-quarterly.txt", "report-audit.txt"],
               ["Quarterly report", "Audit report", "Progress report", "Site survey"]),
    "MINUTES": ("EDITOR", ["minutes.txt"],
                ["Partners' meeting", "Staff meeting", "Client meeting"]),
    "INVOICE": ("SHEET", ["report-quarterly.txt"], ["Monthly invoice", "Expenses claim"]),
}
TYPES = ["MEMO"] * 4 + ["LETTER"] * 4 + ["CONTRACT"] * 2 + ["REPORT"] * 2 + ["MINUTES", "INVOICE"]
GROUPS = ["PUBLIC"] * 5 + ["LEGAL", "ACCOUNTS", "PARTNERS"]
COMMENTS = [
    "Sent to the client by post.",
    "Draft agreed with the partner in charge; final copy to follow.",
    "Reviewed, no changes needed.",
    "Client asked for a second copy.\nOriginal filed in the strong room.",
    "Superseded by the revised version; kept for reference.",
    "Signed by both parties on the date shown.",
]

COLUMNS = ("DocNumber,creator,type,author,security,application,name,datecreated,daterevised,"
           "revisor,environment,status,Custom01,Custom02,custom03,Comment,ArcDir,ArcDate,"
           "VersionNumber,source").split(",")


def csv_field(text):
    text = str(text)
    if any(c in text for c in ',"\n\r') or text[:1] == " " or text[-1:] == " ":
        return '"' + text.replace('"', '""') + '"'
    return text


def write(name, header, rows):
    with open(name, "w", encoding="utf-8", newline="") as f:
        f.write(",".join(header) + "\n")
        for row in rows:
            f.write(",".join(csv_field(row.get(c, "")) for c in header) + "\n")


def mdy(y, m, d):
    return "%02d/%02d/%02d" % (m, d, y % 100)


def random_day(first_year, last_year):
    y = rng.randint(first_year, last_year)
    m = rng.randint(1, 12)
    return y, m, rng.randint(1, calendar.monthrange(y, m)[1])


def later(day, most):
    """A day up to `most` days after `day` (calendar arithmetic)."""
    import datetime
    d = datetime.date(*day) + datetime.timedelta(days=rng.randint(1, most))
    return d.year, d.month, d.day


def stamp(day, hour=None):
    hour = rng.randint(8, 17) if hour is None else hour
    return "%04d-%02d-%02d %02d:%02d:%02d" % (day + (hour, rng.randint(0, 59), rng.randint(0, 59)))


profiles, versions, comments, activity = [], [], [], []
for doc in range(1001, 1301):
    kind = rng.choice(TYPES)
    app, files, titles = KINDS[kind]
    title = rng.choice(titles)
    sample = "files/" + files[titles.index(title) % len(files)]
    client = rng.choice(sorted(CLIENTS))
    author = rng.choice(USERS)
    creator = author if rng.random() < 0.7 else rng.choice(USERS)
    created = random_day(1994, 1996)
    nversions = 1 if rng.random() < 0.75 else rng.randint(2, 3)
    status = "I"
    if rng.random() < 0.08:
        status = "A"
    row = {
        "DocNumber": doc, "creator": creator, "type": kind, "author": author,
        "security": rng.choice(GROUPS), "application": app,
        "name": "%s - %s" % (title, client.capitalize()),
        "datecreated": mdy(*created), "environment": "WIN", "status": status,
        "Custom01": client, "Custom02": rng.choice(CLIENTS[client]),
        "VersionNumber": nversions, "source": sample,
    }
    if status == "I" and kind != "INVOICE":  # indexed type and application: queued when made
        row["IndexQueueDate"] = mdy(*created)
    if rng.random() < 0.3:
        row["custom03"] = mdy(*later(created, 90))
    times = [(created, "Profile added", 1)]
    revised = created
    for v in range(2, nversions + 1):
        revised = later(revised, 40)
        times.append((revised, "New version", v))
    if nversions > 1 or rng.random() < 0.3:
        if nversions == 1:
            revised = later(created, 60)
            times.append((revised, "Profile changed", 1))
        row["daterevised"] = mdy(*revised)
        row["revisor"] = rng.choice(USERS)
    if status == "A":
        archived = later(revised, 300)
        row["ArcDate"] = mdy(*archived)
        row["ArcDir"] = "ARCH%02d" % (archived[0] % 100)
    if rng.random() < 0.35:
        row["Comment"] = rng.choice(COMMENTS)
        times.append((later(revised, 10), "Comment changed", nversions))
    profiles.append(row)
    for v in range(1, nversions + 1):
        vday = times[v - 1][0] if v - 1 < len(times) else revised
        versions.append({
            "DocNumber": doc, "version": v,
            "user": author if v == 1 else row.get("revisor", author),
            "date": mdy(*vday),
            "description": "Original" if nversions == 1 else "First draft" if v == 1
            else "Final version" if v == nversions else "Revised after review",
            # The current version's file comes with the profile; older ones here.
            "source": "" if v == nversions else sample,
        })
    who = author
    for day, text, v in sorted(times):
        activity.append({"DocNumber": doc, "time": stamp(day), "user": who, "text": text,
                         "version": v})
        who = row.get("revisor", author)

# Ten documents kept outside the dataset's storage (External).
for doc in range(1301, 1311):
    client = rng.choice(sorted(CLIENTS))
    created = random_day(1995, 1996)
    profiles.append({
        "DocNumber": doc, "creator": "ABAKER", "type": "LETTER", "author": rng.choice(USERS),
        "security": "PUBLIC", "application": "WORD",
        "name": "Client's own copy - %s" % client.capitalize(), "datecreated": mdy(*created),
        "environment": "WIN", "status": "E", "Custom01": client,
        "Custom02": rng.choice(CLIENTS[client]), "VersionNumber": 1,
        "Location": "/srv/clients/%s/" % client.lower(), "File": "copy%04d.txt" % doc,
    })
    activity.append({"DocNumber": doc, "time": stamp(created), "user": "ABAKER",
                     "text": "Profile added", "version": 1})

write("profiles.csv", COLUMNS[:-2] + ["VersionNumber", "IndexQueueDate", "Location", "File",
                                      "source"], profiles)
write("versions.csv", ["DocNumber", "version", "user", "date", "description", "source"], versions)
write("activity.csv", ["DocNumber", "time", "user", "text", "version"], activity)

# The CLERK screen: all 41 print fields, one a row on the main screen and two
# columns on the additional-information screen.
NAMES = ["DocNumber", "author", "security", "type", "application", "Location", "File", "name",
         "Custom01", "Custom02"] + ["custom%02d" % n for n in range(3, 17)] + [
         "datecreated", "creator", "daterevised", "revisor", "InUse", "status", "ArcDate",
         "ArcDir", "IndexQueueDate", "VersionNumber", "environment", "homeDS", "HomeDocNumber",
         "CompoundNumber", "filesize", "comment", "retention"]
MAIN = ["DocNumber", "VersionNumber", "name", "author", "type", "application", "security",
        "datecreated", "creator", "daterevised", "revisor", "status", "InUse", "Location",
        "File", "filesize", "comment", "Custom01", "Custom02", "custom03", "retention"]
DESCRIBED = {"author", "type", "application", "security", "creator", "revisor", "Custom01",
             "Custom02", "custom03"}
ADD_LEFT = ["custom%02d" % n for n in range(4, 14)]
ADD_RIGHT = ["custom14", "custom15", "custom16", "IndexQueueDate", "environment",
             "CompoundNumber", "ArcDate", "ArcDir", "homeDS", "HomeDocNumber"]
DEFAULTS = {"type": "MEMO", "application": "WORD", "security": "PUBLIC", "environment": "WIN",
            "DocNumber": "0", "VersionNumber": "0", "CompoundNumber": "0", "HomeDocNumber": "0"}
place = {}
for row, name in enumerate(MAIN, start=1):
    place[name] = ("1 %d" % row, "20 %d" % row, "31 %d" % row if name in DESCRIBED else "")
for row, name in enumerate(ADD_LEFT, start=1):
    place[name] = ("1 %d add" % row, "12 %d add" % row, "23 %d add" % row)
for row, name in enumerate(ADD_RIGHT, start=1):
    place[name] = ("42 %d add" % row, "64 %d add" % row, "")
screens = []
for n, name in enumerate(NAMES):
    label, value, desc = place[name]
    screens.append({"code": "CLERK", "field": n, "name": name, "label": label, "value": value,
                    "description": desc, "default": DEFAULTS.get(name, "")})
write("screens.csv", ["code", "field", "name", "label", "value", "description", "default"],
      screens)

# Comments of the profiles are in profiles.csv; comments.csv adds notes to
# a few documents that have none there.
with_comment = {p["DocNumber"] for p in profiles if p.get("Comment")}
extra = [d for d in range(1001, 1301) if d not in with_comment][:12]
write("comments.csv", ["DocNumber", "text"],
      [{"DocNumber": d, "text": "Checked by the records clerk; retention date noted."} for d in extra])
assert len(set(place)) == 41
