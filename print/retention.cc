/*
 * Works out the due day in day numbers and puts the archive or delete word in front of it.
 */
#include "print/retention.h"

#include <cstring>

std::string RetentionDueText(PackedDate dateRevised, uint16_t days,
                             const char* action, const RetentionWords& words,
                             const char* dateFormat, const DateWords& dateWords) {
  if (days == 0 || dateRevised == 0) return {};
  const std::string& word =
      words.archiveAction == action ? words.archive : words.remove;
  // 27 February 1996 and 1 day give 29 February: day numbers carry month ends and leap years.
  PackedDate due = DayNumberToDate(
      static_cast<uint16_t>(DateToDayNumber(dateRevised) + days + 1));
  char date[80];
  FormatDate(due, dateFormat, date, sizeof date, dateWords);
  return word + " " + date;
}
