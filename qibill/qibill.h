// The billing library QIBILL, as the billing launcher QIWINBILL loads it
// (dlopen): two calls, exported with C names.
//
// BillStart(commandLine) reads the switches of commandLine (words separated
// by blanks; see bill_options.h), starts billing on a thread of its own and
// returns at once. The thread is the library's only user of the engine: it
// opens the dataset, appends a CSV line to the billing file for every
// activity record no earlier run billed, records that in the dataset, and
// closes it again.
//
// BillEnd() asks the work to stop at its next clean point (the lines written
// are recorded as billed, nothing half written stays) and returns once it
// has stopped. A run cut short this way bills the rest next time.
//
// When the work ends on its own (everything billed, or refused), the library
// tells its host by queueing SIGUSR1 to its own process with the run's result
// as the signal's value (sigqueue; 0 billed, otherwise an exit code of
// bill_status.h), but only when the thread that called BillStart had SIGUSR1
// blocked: the launcher blocks it and waits for it with sigwaitinfo; a host
// that does not is never sent a signal it would die of. The work thread
// blocks the closing signals (SIGTERM, SIGINT, SIGHUP) and SIGUSR1, so they
// always reach the host's own threads.
//
// For tests, QIBILL_BATCH_RECORDS=N in the environment ends every batch
// (the lines recorded as billed together) after at most N records.
#pragma once

extern "C" {
void BillStart(const char* commandLine);
void BillEnd(void);
}
