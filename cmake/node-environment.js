// Programs run under node (tests, the simulator) see the environment they
// were started with, as the desktop programs do: the scripts that run them
// pass settings and folders that way.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof process === 'object' && process.env) Object.assign(ENV, process.env);
});
