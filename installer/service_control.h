// Stops and starts the product's Windows services.
#ifndef INSTALLER_SERVICE_CONTROL_H
#define INSTALLER_SERVICE_CONTROL_H

// Each asks the Service Control Manager for the change and polls the service while it is pending,
// logging every step. Returns 0 when the operation ran to its end (whatever state the service
// reached), -1 when the manager could not be opened, a status query failed before polling or the
// request was refused, -2 when the service could not be opened or the manager's handle not closed.
//
// StopNamedService also tells, through stopAccepted (when not null), whether this call sent the stop
// request and the service accepted it: true even when the service then failed to reach the stopped
// state or its status could not be read, false when it was already stopped, is not installed or
// refused. A caller that gives up later starts again exactly the services for which it was true.
int StopNamedService(const char* serviceName, bool* stopAccepted);
int StartNamedService(const char* serviceName);

#endif
