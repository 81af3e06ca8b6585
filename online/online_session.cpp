/*
 * Defines the one session object that the client and screens share.
 */
#include "online/online_session.h"

OnlineSession session;
